#include "desk/broker_url.h"

#include <charconv>

#include "base/failure.h"

namespace tickora {

namespace {

[[noreturn]] void fail(std::string_view setting, std::string_view why) {
    throw Failure(std::string(setting) +
                  " should be mqtt://host[:port]/prefix or mqtts://host[:port]/prefix: " + std::string(why));
}

bool isHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

// The authority: host, or host:port, or [v6]:port.
void readAuthority(std::string_view authority, std::string_view setting, BrokerUrl& url) {
    std::string_view host = authority;
    std::string_view port;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) fail(setting, "an IPv6 address lacks its ']'");
        host = authority.substr(1, close - 1);
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') fail(setting, "text after the IPv6 address");
            port = rest.substr(1);
            if (port.empty()) fail(setting, "the port is empty");
        }
        for (char c : host) {
            if (!isHostCharacter(c) && c != ':') fail(setting, "the host holds a character no host name has");
        }
    } else {
        if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            if (port.empty()) fail(setting, "the port is empty");
        }
        for (char c : host) {
            if (!isHostCharacter(c)) fail(setting, "the host holds a character no host name has");
        }
    }
    if (host.empty()) fail(setting, "no host");
    url.host = std::string(host);
    if (!port.empty()) {
        int number = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
        if (error != std::errc() || end != port.data() + port.size() || number < 1 || number > 65535)
            fail(setting, "the port should be a number from 1 to 65535");
        url.port = number;
    }
}

void readPrefix(std::string_view path, std::string_view setting, BrokerUrl& url) {
    if (path.empty() || path == "/") {
        url.prefix = std::string(kDefaultTopicPrefix);
        return;
    }
    path.remove_prefix(1);  // the slash after the authority
    if (path.ends_with('/')) path.remove_suffix(1);
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view level = path.substr(start, end - start);
        if (level.empty()) fail(setting, "the topic prefix has an empty level");
        for (char c : level) {
            if (c == '+' || c == '#') fail(setting, "the topic prefix holds a wildcard ('+' or '#')");
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                fail(setting, "the topic prefix holds a control character");
        }
        start = end + 1;
    }
    url.prefix = std::string(path);
}

}  // namespace

std::string BrokerUrl::text() const {
    const bool v6 = host.find(':') != std::string::npos;
    std::string out = tls ? "mqtts://" : "mqtt://";
    if (v6) out += '[';
    out += host;
    if (v6) out += ']';
    out += ':';
    out += std::to_string(port);
    out += '/';
    out += prefix;
    return out;
}

BrokerUrl parseBrokerUrl(std::string_view text, std::string_view setting) {
    BrokerUrl url;
    if (text.starts_with("mqtt://")) {
        text.remove_prefix(7);
    } else if (text.starts_with("mqtts://")) {
        text.remove_prefix(8);
        url.tls = true;
        url.port = kMqttsPort;
    } else {
        fail(setting, "it starts with neither");
    }
    if (text.find_first_of("?@") != std::string_view::npos)
        fail(setting, "no user, password or query goes into the URL (see the User and Password settings)");
    const std::size_t slash = text.find('/');
    readAuthority(text.substr(0, slash), setting, url);
    readPrefix(slash == std::string_view::npos ? std::string_view() : text.substr(slash), setting, url);
    return url;
}

bool isLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "::1") return true;
    if (!host.starts_with("127.")) return false;
    // A dotted IPv4 address inside 127.0.0.0/8, not a name that starts so.
    int dots = 0;
    for (char c : host) {
        if (c == '.') {
            ++dots;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return dots == 3;
}

void requireSafeLogin(const BrokerUrl& url, bool hasCredentials, bool allowPlainLogin, std::string_view setting) {
    if (!hasCredentials || url.tls || allowPlainLogin || isLoopbackHost(url.host)) return;
    throw Failure(std::string(setting) + ": a user and password would cross the network unencrypted to " + url.host +
                  "; use mqtts://, or set AllowPlainLogin=1 to send them anyway");
}

}  // namespace tickora
