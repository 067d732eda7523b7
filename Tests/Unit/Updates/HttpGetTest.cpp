#include "Updates/HttpGet.h"

#include <gtest/gtest.h>

namespace
{
TEST (HttpGet, AllowsHttpsAnywhereAndPlainHttpOnlyOnThisComputer)
{
    const std::pair<const char*, bool> cases[] = {
        { "https://assets.example.com/QZR/latest.json", true },
        { "HTTPS://assets.example.com:8443/x", true },
        { "http://127.0.0.1:8080/QZR/latest.json", true },
        { "http://127.45.6.7/x", true },
        { "http://localhost/x", true },
        { "http://[::1]:80/x", true },
        { "http://assets.example.com/QZR/latest.json", false },
        { "http://128.0.0.1/x", false },
        { "http://127.0.0.1.example.com/x", false },
        { "http://127.0.0.256/x", false },
        { "http://127.0.0.1@example.com/x", false },
        { "https://user:pass@example.com/x", false },
        { "http://127.0.0.1:/x", false },
        { "http://127.0.0.1:80x/x", false },
        { "ftp://127.0.0.1/x", false },
        { "file:///etc/passwd", false },
        { "https:///x", false },
        { "//127.0.0.1/x", false },
        { "", false },
        { "https://example.com/a b", false },
        { "https://example.com\\@127.0.0.1/", false },
        { "https://ex\xc3\xa4mple.com/", false },
    };

    for (const auto& [address, allowed] : cases)
        EXPECT_EQ (HttpGet::isAllowedAddress (juce::String::fromUTF8 (address)), allowed) << address;
}

TEST (HttpGet, RedirectsNeverLeaveHttpsForHttp)
{
    const std::tuple<const char*, const char*, bool> cases[] = {
        { "https://a.example.com/x", "https://b.example.com/y", true },
        { "http://127.0.0.1:5/x", "http://127.0.0.1:6/y", true },
        { "http://127.0.0.1:5/x", "https://b.example.com/y", true },
        { "https://a.example.com/x", "http://127.0.0.1:6/y", false },
        { "https://a.example.com/x", "http://a.example.com/y", false },
        { "http://127.0.0.1:5/x", "http://a.example.com/y", false },
        { "https://a.example.com/x", "ftp://a.example.com/y", false },
        { "https://a.example.com/x", "", false },
    };

    for (const auto& [from, to, allowed] : cases)
        EXPECT_EQ (HttpGet::isAllowedRedirect (from, to), allowed) << from << " -> " << to;
}

TEST (HttpGet, ResolvesLocationsAgainstTheAddressThatSentThem)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        { "http://127.0.0.1:5/a/b?q=1", "https://x.example.com/y", "https://x.example.com/y" },
        { "https://a.example.com/a/b", "//c.example.com/d", "https://c.example.com/d" },
        { "http://127.0.0.1:5/a/b?q=1", "/c", "http://127.0.0.1:5/c" },
        { "http://127.0.0.1:5/a/b?q=1", "c/d", "http://127.0.0.1:5/a/c/d" },
        { "http://127.0.0.1:5/a/b", "?r=2", "http://127.0.0.1:5/a/b?r=2" },
        { "http://127.0.0.1:5", "c", "http://127.0.0.1:5/c" },
        { "http://127.0.0.1:5/a", "  /c  ", "http://127.0.0.1:5/c" },
        { "http://127.0.0.1:5/a", "", "" },
    };

    for (const auto& [base, location, resolved] : cases)
        EXPECT_EQ (HttpGet::resolveLocation (base, location), resolved) << base << " + " << location;
}
} // namespace
