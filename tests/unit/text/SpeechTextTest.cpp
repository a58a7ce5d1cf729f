// Web addresses said by their host, and long messages cut for speech.

#include "text/SpeechText.h"
#include "text/Tables.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;
using namespace quorvel::text;

namespace {

TEST(SpeakLinks, Table)
{
    struct Row {
        const char* name;
        std::string in, out;
    };
    const Row rows[] = {
        {"http", "see http://example.com now", "see 链接example.com now"},
        {"https with path and query", "https://news.example.org/a/b?x=1&y=2#top", "链接news.example.org"},
        {"ftp", "ftp://files.example.net/pub/", "链接files.example.net"},
        {"www without scheme", "go to www.example.com/page", "go to 链接www.example.com"},
        {"user and password", "http://bob:secret@host.example:8080/x", "链接host.example"},
        {"port", "http://example.com:8080", "链接example.com"},
        {"IPv4 host", "http://192.168.1.20:3000/status", "链接192.168.1.20"},
        {"upper case scheme and host", "HTTPS://WWW.Example.COM/Path", "链接www.example.com"},
        {"upper case www", "WWW.EXAMPLE.COM", "链接www.example.com"},
        {"full stop after", "Read http://example.com.", "Read 链接example.com."},
        {"comma after", "http://a.example/x, then", "链接a.example, then"},
        {"closing bracket after", "(see http://example.com/x)", "(see 链接example.com)"},
        {"bracket that belongs to the address", "http://w.example/Foo_(bar) ok", "链接w.example ok"},
        {"several marks after", "http://example.com/?!.", "链接example.com?!."},
        {"Chinese around it", "看这个http://example.com/a。", "看这个链接example.com。"},
        {"Chinese comma after", "网址www.example.cn，谢谢", "网址链接www.example.cn，谢谢"},
        {"many addresses", "http://a.example and https://b.example/x ftp://c.example",
         "链接a.example and 链接b.example 链接c.example"},
        {"glued to a word is no address", "xhttp://example.com", "xhttp://example.com"},
        {"mail address is not www", "me@www.example.com", "me@www.example.com"},
        {"scheme without host said as written", "http:// and https:///path", "http:// and https:///path"},
        {"www. alone", "www. is a prefix", "www. is a prefix"},
        {"no address at all", "你好 hello :) [微笑]", "你好 hello :) [微笑]"},
        {"IPv6 host", "http://[::1]:8080/", "链接::1"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(SpeakLinks(r.in), r.out) << r.name;
}

TEST(CutForSpeech, Table)
{
    const std::string mark(OmittedMark);
    struct Row {
        const char* name;
        std::string in;
        std::size_t max;
        std::string out;
    };
    const Row rows[] = {
        {"no limit", std::string(1000, 'a'), 0, std::string(1000, 'a')},
        {"shorter than the limit", "abc", 5, "abc"},
        {"exactly at the limit", "abcde", 5, "abcde"},
        {"one past the limit", "abcdef", 5, "abcde" + mark},
        {"code points, not bytes", "你好世界再见", 4, "你好世界" + mark},
        {"exactly at the limit in Chinese", "你好世界", 4, "你好世界"},
        {"four-byte characters kept whole", "a😀😀😀", 2, "a😀" + mark},
        {"mixed widths", "aé你😀b", 4, "aé你😀" + mark},
        {"cut would split an emoticon word", "ab[微笑]cd", 4, "ab" + mark},
        {"cut right after an emoticon word", "ab[微笑]cd", 6, "ab[微笑]" + mark},
        {"cut right before an emoticon word", "ab[微笑]cd", 2, "ab" + mark},
        {"longest word split at its end", "x[热烈的笑脸]y", 7, "x" + mark},
        {"a bracket that is no emoticon word is cut", "ab[abcdef]", 4, "ab[a" + mark},
        {"two words, the second split", "[红心][红心]", 5, "[红心]" + mark},
    };
    for (const auto& r : rows)
        EXPECT_EQ(CutForSpeech(r.in, r.max), r.out) << r.name;
}

// Every emoticon word, cut at each of its inner positions, is left out whole.
TEST(CutForSpeech, NeverInsideAnyEmoticonWord)
{
    for (const auto& e : EmoticonWordTable) {
        const std::string text = "ab" + std::string(e.word) + "cd";
        std::size_t chars = 0;
        for (unsigned char c : e.word)
            chars += (c & 0xC0) != 0x80;
        for (std::size_t inner = 1; inner < chars; ++inner)
            EXPECT_EQ(CutForSpeech(text, 2 + inner), "ab" + std::string(OmittedMark)) << e.word << " at " << inner;
    }
}

} // namespace
