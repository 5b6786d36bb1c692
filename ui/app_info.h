#pragma once
// The app's build id, version text and the notice lines of the information tab.
#include <array>
#include <string>
#include <string_view>

struct AppInfo {
    static constexpr std::string_view BUILD = "20261203d";
    static constexpr std::array<std::string_view, 4> NOTICE = {
        "이 홈페이지와 프로그램은 개인이 취미로 만든 비영리 서비스입니다.",
        "운영은 예고 후 또는 예고없이 종료될 수 있으며, 종료시 제반 정보는 삭제할 계획입니다.",
        "프로그램 개발과 운영은 AI의 도움을 받고 있으며, AI 플레이어의 대화는 사실과 다를 수 있습니다.",
        "즐거운 시간 되시길 바랍니다.",
    };
    // The project version from the build configuration ("0.0.0" when none was given).
    static std::string version();
    // "앱 판 <version> (<BUILD>)".
    static std::string version_text();
};
