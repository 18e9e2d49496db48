/*
 * Parses the text of a string table with a Reader, a forward-only cursor over a string_view. parse
 * reads a quoted key, '=', a quoted value and ';' in turn until only blanks and comments remain,
 * and stops at the first failure. Reader keeps just its first failure message, tagged with the
 * cursor's line, and parse turns any recorded failure into no table. load reads a whole file as
 * bytes and hands it to parse, and find looks keys up in the resulting map.
 */
#include "lib/StringTable.h"

#include <fstream>
#include <sstream>

namespace {

// Holds only a view, so the text must outlive the reader; m_pos never moves backwards.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text)
    {
        // The three leading bytes compared here are stepped over so they never reach the first
        // key.
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF")
            m_pos = 3;
    }

    bool atEnd()
    {
        // Skipping first lets trailing blanks and comments count as the end; an unterminated
        // comment also ends the text, leaving its failure for parse to report.
        skipBlanks();
        return m_pos >= m_text.size();
    }

    // Skips white space and comments; false on an unterminated comment.
    bool skipBlanks()
    {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++m_pos;
            } else if (m_text.substr(m_pos, 2) == "//") {
                const auto end = m_text.find('\n', m_pos);
                // A line comment with no newline after it runs to the end of the text.
                m_pos = end == std::string_view::npos ? m_text.size() : end + 1;
            } else if (m_text.substr(m_pos, 2) == "/*") {
                const auto end = m_text.find("*/", m_pos + 2);
                if (end == std::string_view::npos) {
                    fail("unterminated comment");
                    // Moving to the end makes atEnd true, so no further entry is tried.
                    m_pos = m_text.size();
                    return false;
                }
                m_pos = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    bool expect(char c)
    {
        if (!skipBlanks())
            return false;
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        fail(std::string("expected '") + c + "'");
        return false;
    }

    std::optional<std::string> quoted()
    {
        if (!skipBlanks())
            return std::nullopt;
        if (m_pos >= m_text.size() || m_text[m_pos] != '"') {
            fail("expected a quoted text");
            return std::nullopt;
        }
        ++m_pos;
        std::string out;
        while (m_pos < m_text.size()) {
            // Raw line breaks and tabs between the quotes are kept as they are.
            const char c = m_text[m_pos++];
            if (c == '"')
                return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last character falls through to the unterminated failure.
            if (m_pos >= m_text.size())
                break;
            const char e = m_text[m_pos++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u':
            case 'U':
                if (!unicodeEscape(out))
                    return std::nullopt;
                break;
            default: out += e; break;  // \" \\ \' and any other character as itself
            }
        }
        fail("unterminated quoted text");
        return std::nullopt;
    }

    void fail(const std::string& what)
    {
        // Only the first failure is kept, so later calls, such as those after a cut-off comment,
        // cannot hide the real cause.
        if (!m_failed.empty())
            return;
        std::size_t line = 1;
        // Counts the line breaks before the cursor: for "a\nb" with m_pos 2 the line is 2.
        for (std::size_t i = 0; i < m_pos && i < m_text.size(); ++i)
            line += m_text[i] == '\n';
        m_failed = what + " at line " + std::to_string(line);
    }

    const std::string& failure() const { return m_failed; }

private:
    std::optional<unsigned> hex4()
    {
        // With fewer than four characters left, m_pos stays where it is.
        if (m_pos + 4 > m_text.size())
            return std::nullopt;
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = m_text[m_pos++];
            code <<= 4;
            if (h >= '0' && h <= '9')
                code |= unsigned(h - '0');
            else if (h >= 'a' && h <= 'f')
                code |= unsigned(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                code |= unsigned(h - 'A' + 10);
            else
                return std::nullopt;
        }
        return code;
    }

    // After "\u": four hex digits, and for a high surrogate a second escape with the low one.
    bool unicodeEscape(std::string& out)
    {
        auto code = hex4();
        if (!code) {
            fail("bad \\u escape");
            return false;
        }
        if (*code >= 0xD800 && *code < 0xDC00) {
            std::optional<unsigned> low;
            if (m_text.substr(m_pos, 2) == "\\u" || m_text.substr(m_pos, 2) == "\\U") {
                m_pos += 2;
                low = hex4();
            }
            if (!low || *low < 0xDC00 || *low > 0xDFFF) {
                fail("unpaired surrogate");
                return false;
            }
            *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
        } else if (*code >= 0xDC00 && *code <= 0xDFFF) {
            fail("unpaired surrogate");
            return false;
        }
        appendUtf8(out, *code);
        return true;
    }

    // Codes reach at most 0xFFFF from one escape and 0x10FFFF from a pair; for 0xE9 the output is
    // 0xC3 0xA9.
    static void appendUtf8(std::string& out, unsigned code)
    {
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::string m_failed;
};

}  // namespace

std::optional<StringTable> StringTable::parse(std::string_view text, std::string* error)
{
    StringTable table;
    Reader reader(text);
    while (!reader.atEnd()) {
        auto key = reader.quoted();
        // expect runs only after a key was read, so each failure comes from the first step that
        // went wrong.
        if (!key || !reader.expect('='))
            break;
        auto value = reader.quoted();
        if (!value || !reader.expect(';'))
            break;
        // A later entry for the same key wins.
        table.m_entries.insert_or_assign(std::move(*key), std::move(*value));
    }
    // Every break above has recorded a failure, so a table comes back only when the loop reached
    // the end; an empty text gives an empty table.
    if (!reader.failure().empty()) {
        if (error)
            *error = reader.failure();
        return std::nullopt;
    }
    return table;
}

std::optional<StringTable> StringTable::load(const std::filesystem::path& path, std::string* error)
{
    // Binary mode keeps every byte as it is in the file, so reported line numbers match the file.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot open " + path.string();
        return std::nullopt;
    }
    std::ostringstream content;
    content << in.rdbuf();
    return parse(content.str(), error);
}

std::optional<std::string> StringTable::find(std::string_view key) const
{
    // The map is keyed by std::string, so the key is copied for the lookup.
    const auto it = m_entries.find(std::string(key));
    if (it == m_entries.end())
        return std::nullopt;
    return it->second;
}
