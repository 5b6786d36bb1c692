#pragma once
// Every setting of the game server, with the values a real server runs with. Tests and the benchmark
// change the ones they need (a short shot clock, a short grace period, a cheap password hash).
#include <cstddef>
#include <string>
#include <vector>

#include "server/secrets.h"

struct ServerOptions {
    std::string host = "0.0.0.0";
    int port = 47800;     // 0: any free port (the server reports the one it got)
    bool plain = false;   // ws:// instead of wss://; only on a loopback address
    std::string db_path;  // "" : carom-server.db in the user data folder
    std::string cert_file, key_file;

    int threads = 2;       // network threads
    int workers = 0;       // simulation and AI threads; 0: the machine's cores less one, at least 2
    int hash_threads = 2;  // password hashing threads (each Argon2id hash holds its memory)
    Secrets::Cost hash_cost = Secrets::production();

    // Secrets of sign-up: an operator account needs operator_code; when invite_code is set, every
    // registration needs it. Empty: none (no operator sign-up; open registration).
    std::string operator_code, invite_code;

    double shot_clock_sec = -1.0;  // > 0: every room's shot clock runs this long instead (tests)
    double turn_margin_sec = 2.5;  // the clock waits this much past a shot's playing time
    double grace_sec = 120.0;      // a player who dropped out of a match may come back this long
    double idle_sec = 60.0;        // a connection that sends nothing for this long is dropped
    double handshake_sec = 10.0;
    size_t max_frame = 65536;          // bytes of one received message
    double msg_rate = 20.0;            // messages per second a connection may send on average
    double msg_burst = 60.0;           // ... and at once
    size_t send_queue_max = 8u << 20;  // bytes waiting to go out to one connection
    int max_connections = 10000;

    // Connections: a socket counts against both limits from its accept on, its handshakes included.
    // max_connections above is lowered at start when the process may not open that many files.
    int max_per_address = 50;  // connections from one address at once

    int login_fail_max = 5;  // login attempts per login id within login_fail_sec, counted as they start
    double login_fail_sec = 300.0;
    int addr_attempts_max = 30;  // entries (login, registration, resume, guest) per address within addr_sec
    double addr_sec = 60.0;

    // Limits of the hub and the database. Password hashes in flight, overall and per address; an entry
    // beyond either is answered "busy".
    int hash_jobs_max = 32;
    int hash_jobs_per_addr = 4;
    // Wrong room passwords per address and per room within room_pw_sec; beyond, no password is tried.
    int room_pw_fails_addr = 5;
    int room_pw_fails_room = 20;
    double room_pw_sec = 60.0;
    // Guest nicknames are "손님1000" up to "손님" + (999 + guest_names); a guest entry when all are taken
    // is answered "busy". At most 9000 (four digits).
    int guest_names = 9000;
    // Unused accounts and expired tokens are removed at start-up and then this often.
    double purge_every_sec = 86400.0;

    int min_target = 5;          // the lowest target a room takes (tests play to 1)
    int ai_think_ms = 2000;      // longest thinking time of an AI player's turn
    int helper_think_ms = 1400;  // the companion's search on a layout
    int ai_matches_max = 200;    // AI matches at once
    double nick_change_sec = 86400.0;
    int token_days = 30;            // a token unused this long expires
    int inactive_days = 90;         // an account unused this long is removed
    double lobby_every_sec = 0.25;  // least time between two lobby and people broadcasts
    double people_every_sec = 1.0;
    int people_rows = 100;  // person rows in one "people" message
    int lobby_rooms = 100;  // room rows in one "lobby" message

    bool quiet = false;  // no log lines (the benchmark)

    // A folder the server removes when it stops (for_tests() puts the database there).
    std::string remove_dir_at_stop;

    // A server for a test program: 127.0.0.1, any free port, plain WebSocket, a database in a fresh
    // temporary folder that goes away with the server, cheap password hashes, broadcasts without delay,
    // no log lines. Tests then shorten what they need (shot_clock_sec, grace_sec, ...).
    static ServerOptions for_tests();
};

// The command line of carom-server. Gives false with a message for a bad argument.
struct ServerCommand {
    ServerOptions options;
    bool make_cert = false;
    std::string cert_dir, cert_name;
    bool help = false;
    static bool parse(const std::vector<std::string>& args, ServerCommand& out, std::string& err);
    static const char* usage();
};
