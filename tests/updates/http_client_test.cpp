/*
 * Tests the HTTP client against a loopback server that records each request and can be told, per
 * path, how to answer, drop or stall. Each test points the client at the server's URL and makes
 * one or more Get calls. It then checks what the client returned or threw and what the server saw.
 * Progress is watched through the two handlers Observe installs, which append every begin total
 * and every count to an Observed.
 */
#include "platform/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/loopback_http_server.h"

namespace {

using platform::HttpClient;
using platform::HttpError;
using testing::HasSubstr;
using Server = testsupport::LoopbackHttpServer;
// Pointer to Server's static Answer, so replies can be built as Answer(body).
constexpr auto Answer = &Server::Answer;

std::string Bytes(std::size_t size) {
    std::string bytes(size, '\0');
    // Byte i is (7i + i/300) mod 256. The i/300 term breaks the 256-byte period, so a lost or
    // repeated chunk changes the result.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 300) & 0xFF);
    return bytes;
}

// What the client told about one request.
struct Observed {
    std::vector<std::int64_t> Begins;
    std::vector<std::int64_t> Counts;
};

// The handlers capture observed by reference, so it must outlive every request made with client.
void Observe(HttpClient& client, Observed& observed) {
    client.SetProgressHandlers([&](std::int64_t total) { observed.Begins.push_back(total); },
                               [&](std::int64_t count) { observed.Counts.push_back(count); });
}

std::string FailureOf(HttpClient& client, const std::string& path,
                      std::string* delivered = nullptr) {
    // What the sink got before the failure is stored in delivered only when HttpError is thrown.
    // With no failure, the "<no failure>" text makes the expectation fail with a readable value.
    std::string sink;
    try {
        client.Get(path, [&](const char* data, std::size_t size) { sink.append(data, size); });
    } catch (const HttpError& e) {
        if (delivered != nullptr) *delivered = sink;
        return e.what();
    }
    return "<no failure>";
}

TEST(HttpClient, GetSendsOneHttp11RequestAndReturnsTheBodyByteForByte) {
    Server server;
    std::string body = Bytes(300000);
    server.Serve("/updater.txt", Answer(body));
    HttpClient client;
    client.SetHost(server.Url());
    client.SetUserAgent("Tarvolin 0.18 ( check update 2.1)");
    client.SetAccept("text/html, */*");
    Observed observed;
    Observe(client, observed);

    // The 300000-byte body is long enough to arrive in several chunks, which gives the counts
    // below more than one step.
    EXPECT_EQ(client.Get("/updater.txt"), body);

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Method, "GET");
    EXPECT_EQ(requests[0].Target, "/updater.txt");
    EXPECT_EQ(requests[0].Version, "HTTP/1.1");
    EXPECT_EQ(requests[0].Header("User-Agent"), "Tarvolin 0.18 ( check update 2.1)");
    EXPECT_EQ(requests[0].Header("Accept"), "text/html, */*");
    EXPECT_EQ(requests[0].Header("Host"), server.HostAndPort());
    // With no Accept-Encoding, the body must arrive as the server's own bytes rather than decoded.
    EXPECT_FALSE(requests[0].HasHeader("Accept-Encoding"));
    // One begin with the announced length, then rising counts up to the whole body.
    EXPECT_EQ(observed.Begins, std::vector<std::int64_t>{300000});
    ASSERT_FALSE(observed.Counts.empty());
    EXPECT_TRUE(std::is_sorted(observed.Counts.begin(), observed.Counts.end()));
    EXPECT_EQ(observed.Counts.back(), 300000);
}

TEST(HttpClient, BodyWithoutLengthAnnouncesZeroAndEmptyBodyStillBegins) {
    Server server;
    Server::Reply noLength = Answer("until the connection closes");
    // Without Content-Length the body runs until the connection closes, so the begin total is 0.
    noLength.SendContentLength = false;
    server.Serve("/a", noLength);
    server.Serve("/empty", Answer(""));
    HttpClient client;
    client.SetHost(server.Url());
    Observed observed;
    Observe(client, observed);

    EXPECT_EQ(client.Get("/a"), "until the connection closes");
    EXPECT_EQ(client.Get("/empty"), "");
    // Both requests begin with 0: one because the length is unknown, one because the body is
    // empty. The last count, 27, is the length of the first body, so the empty body added no
    // count.
    EXPECT_EQ(observed.Begins, (std::vector<std::int64_t>{0, 0}));
    EXPECT_EQ(observed.Counts.back(), 27);
}

TEST(HttpClient, AnswerOutside2xxFailsWithItsStatusLineAndDeliversNothing) {
    struct Case {
        int Status;
        const char* Reason;
        const char* Location;
    };
    const Case cases[] = {
        {404, "Not Found", nullptr},    {500, "Internal Server Error", nullptr},
        {302, "Found", "/elsewhere"},   {301, "Moved Permanently", "/elsewhere"},
        {304, "Not Modified", nullptr},
    };
    for (const auto& c : cases) {
        Server server;
        // Each status gets a fresh server, so Targets() holds only this case's requests.
        Server::Reply reply = Answer("error page body");
        reply.Status = c.Status;
        reply.Reason = c.Reason;
        // The 3xx cases carry a Location to a served path, so a followed redirect would show up as
        // a second target.
        if (c.Location != nullptr) reply.Headers.push_back({"Location", c.Location});
        server.Serve("/x", reply);
        server.Serve("/elsewhere", Answer("redirect target"));
        HttpClient client;
        client.SetHost(server.Url());
        Observed observed;
        Observe(client, observed);
        // Starts as "<unset>", so a FailureOf that returns without an HttpError leaves a visible
        // mismatch.
        std::string delivered = "<unset>";
        EXPECT_EQ(FailureOf(client, "/x", &delivered),
                  "HTTP/1.1 " + std::to_string(c.Status) + " " + c.Reason);
        EXPECT_EQ(delivered, "") << c.Status;
        EXPECT_TRUE(observed.Counts.empty()) << c.Status;
        EXPECT_EQ(server.Targets(), std::vector<std::string>{"/x"}) << "redirect followed";
    }
}

TEST(HttpClient, ConnectionFailuresCarryLibcurlsText) {
    // Nothing accepts on this port, so the connect fails straight away.
    testsupport::RefusingPort refusing;
    HttpClient client;
    client.SetHost("http://" + refusing.HostAndPort());
    std::string refused = FailureOf(client, "/updater.txt");
    EXPECT_THAT(refused, HasSubstr("Failed to connect to 127.0.0.1 port"));

    Server server;
    Server::Reply dropped = Answer(Bytes(100000));
    // The server sends 40000 of the 100000 bytes and then closes, leaving 100000 − 40000 = 60000
    // for libcurl's message.
    dropped.DropAfter = 40000;
    server.Serve("/pkg.zip", dropped);
    client.SetHost(server.Url());
    std::string delivered;
    EXPECT_THAT(FailureOf(client, "/pkg.zip", &delivered),
                HasSubstr("transfer closed with 60000 bytes remaining to read"));
    // The part that arrived before the drop reaches the sink unchanged.
    EXPECT_EQ(delivered, Bytes(100000).substr(0, 40000));
}

TEST(HttpClient, ConnectTimeOutAndLowSpeedAbortEndTheRequest) {
    HttpClient client;
    client.SetTimeouts(300, 1);
    // Connections to this port are never answered, so only the connect timeout ends the request.
    testsupport::BlackHolePort blackHole;
    client.SetHost("http://" + blackHole.HostAndPort());
    // libcurl words it "Connection timeout after ..." or "... Timeout was reached".
    EXPECT_THAT(FailureOf(client, "/updater.txt"), testing::ContainsRegex("[Tt]imeout"));

    Server server;
    Server::Reply stalled = Answer(Bytes(10000));
    // Stalling from byte 0 sends no body at all, so the low-speed limit ends the request.
    stalled.StallAfter = 0;
    server.Serve("/pkg.zip", stalled);
    client.SetHost(server.Url());
    EXPECT_THAT(FailureOf(client, "/pkg.zip"), HasSubstr("Operation too slow"));
}

TEST(HttpClient, KeepsTheConnectionUntilDisconnectAndTheCookiesForTheRun) {
    Server server;
    Server::Reply withCookie = Answer("index");
    withCookie.Headers.push_back({"Set-Cookie", "session=abc123; Path=/"});
    server.Serve("/updater.txt", withCookie);
    server.Serve("/pkg.zip", Answer("package"));
    HttpClient client;
    client.SetHost(server.Url());
    EXPECT_FALSE(client.Connected());

    client.Get("/updater.txt");
    EXPECT_TRUE(client.Connected());
    client.Get("/pkg.zip");
    client.Disconnect();
    EXPECT_FALSE(client.Connected());
    EXPECT_TRUE(server.WaitForClosed(1)) << "Disconnect left the connection open";
    client.Get("/pkg.zip");

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // Connection numbers come from the server. The second Get reused connection 1; after
    // Disconnect a new connection, 2, was opened.
    EXPECT_EQ(requests[0].Connection, 1);
    EXPECT_EQ(requests[1].Connection, 1);
    EXPECT_EQ(requests[2].Connection, 2);
    EXPECT_FALSE(requests[0].HasHeader("Cookie"));
    // The cookie set by the first answer is sent on every later request, also after Disconnect, so
    // cookies outlive the connection.
    EXPECT_EQ(requests[1].Header("Cookie"), "session=abc123");
    EXPECT_EQ(requests[2].Header("Cookie"), "session=abc123");
}

TEST(HttpClient, IgnoresProxyVariables) {
    Server server;
    Server proxy;
    server.Serve("/updater.txt", Answer("direct"));
    // The proxy serves the absolute URL a proxied request would ask for, with a different body, so
    // any use of the proxy would show.
    proxy.Serve("http://" + server.HostAndPort() + "/updater.txt", Answer("through the proxy"));
    std::string proxyUrl = "http://" + proxy.HostAndPort();
    setenv("http_proxy", proxyUrl.c_str(), 1);
    setenv("ALL_PROXY", proxyUrl.c_str(), 1);
    HttpClient client;
    client.SetHost(server.Url());
    std::string body = client.Get("/updater.txt");
    // Unset straight after the request, so later tests do not inherit the proxy variables.
    unsetenv("http_proxy");
    unsetenv("ALL_PROXY");
    EXPECT_EQ(body, "direct");
    EXPECT_TRUE(proxy.Requests().empty());
}

TEST(HttpClient, WhatTheSinkThrowsStopsTheRequestAndComesBack) {
    Server server;
    server.Serve("/pkg.zip", Answer(Bytes(500000)));
    HttpClient client;
    client.SetHost(server.Url());
    std::size_t received = 0;
    try {
        // Throws on the first chunk, so received holds only that chunk's size.
        client.Get("/pkg.zip", [&](const char*, std::size_t size) {
            received += size;
            throw platform::FileError("Cannot create file \"x\". No space left on device");
        });
        ADD_FAILURE() << "no exception";
    } catch (const platform::FileError& e) {
        EXPECT_STREQ(e.what(), "Cannot create file \"x\". No space left on device");
    }
    // More than 0 and less than 500000 shows the transfer stopped after the first chunk.
    EXPECT_GT(received, 0u);
    EXPECT_LT(received, 500000u);
}

TEST(HttpClient, PercentEncodesWhatAPathSegmentCannotHold) {
    // Letters, digits, "-._~", the sub-delimiters and '@' stay as they are. '%', '?', the listed
    // punctuation and every byte from 0x7F up are encoded as upper-case hex, and non-ASCII text is
    // encoded byte by byte as UTF-8.
    const std::pair<std::string, std::string> cases[] = {
        {"pkg-2.0_x~.zip", "pkg-2.0_x~.zip"},
        {"a b.zip", "a%20b.zip"},
        {"100%.zip", "100%25.zip"},
        {"what?.zip", "what%3F.zip"},
        {"Tarvolín.zip", "Tarvol%C3%ADn.zip"},
        {"\"<>[]^`{|}.zip", "%22%3C%3E%5B%5D%5E%60%7B%7C%7D.zip"},
        {"!$&'()*+,;=@.zip", "!$&'()*+,;=@.zip"},
        {std::string("\x7f\xff", 2), "%7F%FF"},
    };
    for (const auto& [name, encoded] : cases) {
        EXPECT_EQ(platform::PercentEncodePathSegment(name), encoded) << name;
    }
    // The encoded path reaches the server as built.
    Server server;
    // Registered already encoded. The server matches the target byte for byte, so a client that
    // re-encoded or decoded the path would miss it.
    server.Serve("/Tarvol%C3%ADn%20100%25.zip", Answer("ok"));
    HttpClient client;
    client.SetHost(server.Url());
    EXPECT_EQ(client.Get("/" + platform::PercentEncodePathSegment("Tarvolín 100%.zip")), "ok");
}

}  // namespace
