#pragma once
// Field readers shared by the protocol codecs and the message catalogue. A whole number is taken only
// when it is a finite number inside its range (truncated toward zero); what happens otherwise is the
// caller's choice: the field's default, or a failed message through `fail`.
#include <string>

#include "engine/core/json.h"

namespace net_read {

enum class Got { ABSENT, OK, BAD };

// The value as a whole number in [lo, hi].
Got whole(const Json::Value& v, long long lo, long long hi, long long& out);
// The member `key` of an object (ABSENT when j is not an object or lacks the key).
Got whole(const Json::Value& j, const char* key, long long lo, long long hi, long long& out);
// A whole number field with its default for absent or bad values.
int whole_or(const Json::Value& j, const char* key, int def, int lo, int hi);
// A range-checked field: absent gives def, a bad value fails the message (err names the key).
int checked(const Json::Value& j, const char* key, int def, int lo, int hi, std::string* err);
// The first failure wins.
void fail(std::string* err, const std::string& why);
bool failed(const std::string* err);

}  // namespace net_read
