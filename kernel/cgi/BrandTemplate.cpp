/*
 * Parses a brand's three template texts into one CgiBrandTemplate record. Tokens splits a text on
 * spaces, tabs and newlines and drops // line comments and parenthesised labels. Reader wraps it
 * to hand out strings, numbers and bounded counts, and records the first fault together with the
 * section name set before it. Each load function reads its sections in a fixed order and writes
 * into the record only if no fault occurred, so a refused text leaves the record's earlier
 * contents as they were. The lookup members map codes and group numbers back to the parsed
 * entries.
 */
#include "kernel/cgi/BrandTemplate.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace kernel::cgi {
namespace {

// Upper bound on any token's length, applied on top of each caller's own limit.
constexpr std::size_t kMaxToken = 1023;
constexpr int32_t kMaxCount = 4096; // far above any template; stops a bad count early

// Pulls tokens lazily from the text; at_ is the offset of the next unread character and only moves
// forward.
class Tokens {
public:
    Tokens(std::string_view text, bool labelNeedsDigit)
        : text_(text)
        , labelNeedsDigit_(labelNeedsDigit)
    {
    }

    // The next token, or nothing at the end of the text.
    std::optional<std::string_view> next()
    {
        // Loops so that a skipped comment or label falls through to the next real token instead of
        // ending the scan.
        while (true) {
            while (at_ < text_.size() && isBlank(text_[at_]))
                ++at_;
            if (at_ >= text_.size())
                return std::nullopt;
            std::size_t end = at_;
            while (end < text_.size() && !isBlank(text_[end]))
                ++end;
            const std::string_view token = text_.substr(at_, end - at_);
            // A token beginning with // drops the rest of its line, including any tokens after it,
            // while a // inside a token such as a//b stays part of the text.
            if (token.starts_with("//")) {
                const std::size_t eol = text_.find('\n', at_);
                at_ = eol == std::string_view::npos ? text_.size() : eol + 1;
                continue;
            }
            at_ = end;
            // Labels are consumed like blanks: in "(1) 7" the caller only ever sees 7.
            if (isLabel(token))
                continue;
            return token;
        }
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
    bool isLabel(std::string_view t) const
    {
        if (t.size() < 2 || t.front() != '(' || t.back() != ')')
            return false;
        // With labelNeedsDigit false any token wrapped in parentheses is a label; with it true
        // only forms like (3), (-2) or (+4) are, so (abc) reaches the caller.
        if (!labelNeedsDigit_)
            return true;
        const char c = t[1];
        return std::isdigit(static_cast<unsigned char>(c)) || ((c == '-' || c == '+') && t.size() > 2);
    }

    std::string_view text_;
    std::size_t at_ = 0;
    bool labelNeedsDigit_;
};

// Reading state shared by the three readers: the first fault wins.
class Reader {
public:
    Reader(std::string_view text, bool labelNeedsDigit)
        : tokens_(text, labelNeedsDigit)
    {
    }

    bool failed() const { return error_.has_value(); }
    std::optional<TemplateError> error() const { return error_; }

    // The section name is copied into each error, so it must be set before the reads it should
    // describe.
    void section(std::string_view name) { section_ = name; }

    std::optional<std::string> text(std::size_t limit)
    {
        // After a fault every read returns nothing without consuming tokens, so callers may keep
        // reading and check failed() once at the end.
        if (failed())
            return std::nullopt;
        const auto token = tokens_.next();
        if (!token) {
            fail("the text ends early");
            return std::nullopt;
        }
        // The reported limit is the smaller of the two: a limit of 31 reports 31, while a limit of
        // 2000 reports 1023.
        if (token->size() > limit || token->size() > kMaxToken) {
            fail("an entry is longer than " + std::to_string(std::min(limit, kMaxToken)) + " characters");
            return std::nullopt;
        }
        return std::string(*token);
    }

    // Any token is accepted as a number; a token without leading digits reads as 0 rather than
    // failing.
    std::optional<int32_t> number()
    {
        const auto t = text(kMaxToken);
        if (!t)
            return std::nullopt;
        return leadingNumber(*t);
    }

    // The range is checked here, so loops driven by the count run at most limit times, 4096 by
    // default.
    std::optional<int32_t> count(int32_t limit = kMaxCount)
    {
        const auto n = number();
        if (!n)
            return std::nullopt;
        if (*n < 0 || *n > limit) {
            fail("a count of " + std::to_string(*n) + " is outside 0.." + std::to_string(limit));
            return std::nullopt;
        }
        return n;
    }

    // Later faults are dropped, so the error names the earliest problem and its section.
    void fail(std::string reason)
    {
        if (!error_)
            error_ = TemplateError { section_, std::move(reason) };
    }

private:
    Tokens tokens_;
    std::string section_;
    std::optional<TemplateError> error_;
};

std::string replaceAll(std::string s, std::string_view from, std::string_view to)
{
    // Resumes searching after the inserted text, so a replacement is never rescanned;
    // replaceAll("a%b%", "%", " ") gives "a b ".
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// Reads a count, then that many tokens each capped at limit, and appends them to out; false means
// a fault was recorded and out may hold a partial list.
bool readTexts(Reader& r, std::vector<std::string>& out, std::size_t limit)
{
    const auto n = r.count();
    if (!n)
        return false;
    for (int32_t i = 0; i < *n; ++i) {
        auto t = r.text(limit);
        if (!t)
            return false;
        out.push_back(std::move(*t));
    }
    return true;
}

// Same as readTexts but for numbers, with limit bounding the count instead of each token's length.
bool readIds(Reader& r, std::vector<int>& out, int32_t limit)
{
    const auto n = r.count(limit);
    if (!n)
        return false;
    for (int32_t i = 0; i < *n; ++i) {
        const auto v = r.number();
        if (!v)
            return false;
        out.push_back(*v);
    }
    return true;
}

// One column of the per-parameter tables: one number per parameter of every group.
template <typename Apply> bool readColumn(Reader& r, std::vector<CgiGroupDef>& groups, Apply apply)
{
    // Columns are laid out group by group, parameter by parameter: with groups of 2 and 3
    // parameters each column is 5 numbers, and a column with fewer values would eat into the next
    // section's tokens.
    for (auto& g : groups)
        for (auto& p : g.params) {
            const auto v = r.number();
            if (!v)
                return false;
            apply(p, *v);
        }
    return true;
}

template <typename Apply>
bool readTextColumn(Reader& r, std::vector<CgiGroupDef>& groups, std::size_t limit, Apply apply)
{
    for (auto& g : groups)
        for (auto& p : g.params) {
            // Each value is capped at limit characters.
            auto v = r.text(limit);
            if (!v)
                return false;
            apply(p, std::move(*v));
        }
    return true;
}

} // namespace

// Stops at the first non-digit, so "12ab" gives 12 and "-" gives 0; unlike Tokens it also skips
// carriage returns.
int32_t leadingNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        v = v * 10 + (text[i] - '0');
        // Once past INT32_MAX the value is pinned at 2^32, and each later digit pushes it past the
        // bound and back again, so v never overflows int64; the clamp then gives INT32_MAX, or
        // INT32_MIN for a negative sign.
        if (v > INT32_MAX)
            v = INT64_C(1) << 32; // keeps growing numbers bounded; cut below
    }
    v = negative ? -v : v;
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

const CgiGroupDef* CgiBrandTemplate::findGroupDef(int number) const
{
    const auto it
        = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.number == number; });
    return it == groups.end() ? nullptr : &*it;
}

const CgiActionGroup* CgiBrandTemplate::findActionGroup(int number) const
{
    const auto it = std::find_if(
        actionGroups.begin(), actionGroups.end(), [&](const auto& g) { return g.number == number; });
    return it == actionGroups.end() ? nullptr : &*it;
}

const CgiModelGroup* CgiBrandTemplate::findModelGroup(int number) const
{
    const auto it = std::find_if(
        modelGroups.begin(), modelGroups.end(), [&](const auto& g) { return g.number == number; });
    return it == modelGroups.end() ? nullptr : &*it;
}

const CgiValueMap* CgiBrandTemplate::valueMap(int code) const
{
    // Codes index the vectors directly because map ids are 100 plus their position: code 105 gives
    // valueMaps[5] if at least six were loaded, and any code outside the band or past the end
    // gives null.
    const int i = code - 100;
    return code >= 100 && code <= 199 && i < static_cast<int>(valueMaps.size()) ? &valueMaps[i] : nullptr;
}

const CgiValueRange* CgiBrandTemplate::valueRange(int code) const
{
    const int i = code - 200;
    return code >= 200 && code <= 254 && i < static_cast<int>(valueRanges.size()) ? &valueRanges[i] : nullptr;
}

const CgiStringMap* CgiBrandTemplate::stringMap(int code) const
{
    const int i = code - 300;
    return code >= 300 && code <= 399 && i < static_cast<int>(stringMaps.size()) ? &stringMaps[i] : nullptr;
}

// Builds the whole record in a local copy and assigns it to out only on success; action and model
// fields already in out are carried over, so the other readers' results survive whichever order
// the readers run in.
std::optional<TemplateError> loadMainTemplate(std::string_view text, CgiBrandTemplate& out)
{
    Reader r(text, false);
    CgiBrandTemplate b;
    // Sections are read strictly in this order because the text carries no section markers; each
    // section() call only labels errors.
    r.section("head");
    if (auto name = r.text(31))
        b.name = std::move(*name);
    if (auto id = r.number())
        b.id = *id;
    r.section("CGI forms");
    readTexts(r, b.forms, 127);
    r.section("group codes");
    readTexts(r, b.groupCodes, 31);
    r.section("value maps");
    // Up to 100 value maps, numbered 100 upward by position; the loop stops early once a fault is
    // recorded.
    if (const auto n = r.count(100)) {
        for (int32_t i = 0; i < *n && !r.failed(); ++i) {
            CgiValueMap m { 100 + i, {} };
            readTexts(r, m.texts, kMaxToken);
            b.valueMaps.push_back(std::move(m));
        }
    }
    r.section("value ranges");
    if (const auto n = r.count(55)) {
        for (int32_t i = 0; i < *n && !r.failed(); ++i) {
            CgiValueRange v { 200 + i, {} };
            std::vector<int> numbers;
            // Each range may hold up to 4096 numbers, read as int and copied into the int32_t
            // vector.
            readIds(r, numbers, kMaxCount);
            v.numbers.assign(numbers.begin(), numbers.end());
            b.valueRanges.push_back(std::move(v));
        }
    }
    r.section("string maps");
    if (const auto n = r.count(100)) {
        for (int32_t i = 0; i < *n && !r.failed(); ++i) {
            CgiStringMap m { 300 + i, {} };
            // A string map's pair count uses the default 4096 limit; a pair is kept only when both
            // key and value were read.
            if (const auto pairs = r.count()) {
                for (int32_t k = 0; k < *pairs && !r.failed(); ++k) {
                    auto key = r.text(kMaxToken);
                    auto value = r.text(kMaxToken);
                    if (key && value)
                        m.pairs.emplace_back(std::move(*key), std::move(*value));
                }
            }
            b.stringMaps.push_back(std::move(m));
        }
    }
    r.section("groups");
    if (const auto n = r.count(256)) {
        for (int32_t i = 0; i < *n && !r.failed(); ++i) {
            CgiGroupDef g;
            const auto number = r.number();
            auto name = r.text(31);
            const auto params = r.count(60);
            // A missing number, name or parameter count can only mean the Reader has already
            // recorded a fault, which ends the load, so breaking loses nothing.
            if (!number || !name || !params)
                break;
            g.number = *number;
            g.name = std::move(*name);
            // Parameters start with the header defaults and are filled column by column below, so
            // a group's parameter count fixes how many values every column holds for it.
            g.params.resize(static_cast<std::size_t>(*params));
            b.groups.push_back(std::move(g));
        }
    }
    auto& gs = b.groups;
    r.section("friendly names");
    readTextColumn(r, gs, 31, [](CgiParamDef& p, std::string v) { p.friendlyName = std::move(v); });
    r.section("get form codes");
    readColumn(r, gs, [](CgiParamDef& p, int v) { p.getForm = v; });
    r.section("set form codes");
    readColumn(r, gs, [](CgiParamDef& p, int v) { p.setForm = v; });
    r.section("group code indexes");
    readColumn(r, gs, [](CgiParamDef& p, int v) { p.groupCode = v; });
    r.section("parameter names");
    readTextColumn(
        r, gs, 63, [](CgiParamDef& p, std::string v) { p.name = replaceAll(std::move(v), "%", " "); });
    r.section("value map codes");
    readColumn(r, gs, [](CgiParamDef& p, int v) { p.valueMap = v; });
    r.section("set delay times");
    readColumn(r, gs, [](CgiParamDef& p, int v) { p.setDelayMs = v; });
    r.section("parse forms");
    readTexts(r, b.parseForms, 127);
    for (auto& f : b.parseForms)
        f = replaceAll(replaceAll(std::move(f), "%", " "), "(t)", "\t");
    r.section("<m> forms");
    readTexts(r, b.matchForms, 63);
    r.section("parse get form codes");
    readColumn(r, gs, [](CgiParamDef& p, int v) { p.parseGetForm = v; });
    r.section("parse set form codes");
    readColumn(r, gs, [](CgiParamDef& p, int v) { p.parseSetForm = v; });
    r.section("<m> form codes");
    readColumn(r, gs, [](CgiParamDef& p, int v) { p.matchForm = v; });
    r.section("init messages");
    readTexts(r, b.initMessages, 511);
    r.section("resolution list");
    if (auto list = r.text(703))
        b.resolutionList = std::move(*list);
    // Reads after a fault do nothing, so this one check covers every section above.
    if (r.failed())
        return r.error();
    b.actionGroups = std::move(out.actionGroups);
    b.modelGroups = std::move(out.modelGroups);
    b.capabilityModels = std::move(out.capabilityModels);
    out = std::move(b);
    return std::nullopt;
}

std::optional<TemplateError> loadActionTemplate(std::string_view text, CgiBrandTemplate& out)
{
    // Action texts skip only numeric labels, so other parenthesised tokens are kept as data.
    Reader r(text, true);
    std::vector<CgiActionGroup> groups;
    r.section("action groups");
    const auto n = r.count(256);
    for (int32_t gi = 0; n && gi < *n && !r.failed(); ++gi) {
        CgiActionGroup g;
        // Each group gets its own section name with a zero-based index, so an error names, for
        // example, action group 3.
        r.section("action group " + std::to_string(gi));
        if (const auto number = r.number())
            g.number = *number;
        if (const auto actions = r.count(100)) {
            // Action ids are 100 plus position and condition ids 200 plus position; an entry is
            // kept only when all its fields were read.
            for (int32_t i = 0; i < *actions && !r.failed(); ++i) {
                const auto type = r.number();
                const auto param = r.number();
                auto command = r.text(255);
                if (type && param && command)
                    g.actions.push_back({ 100 + i, *type, std::move(*command), *param });
            }
        }
        if (const auto conditions = r.count(800)) {
            for (int32_t i = 0; i < *conditions && !r.failed(); ++i) {
                auto condition = r.text(kMaxToken);
                const auto action = r.number();
                if (condition && action)
                    g.conditions.push_back({ 200 + i, std::move(*condition), *action });
            }
        }
        readIds(r, g.getList, 128);
        readIds(r, g.setList, 128);
        if (const auto q = r.number())
            g.query = *q != 0;
        if (const auto qc = r.count(100)) {
            for (int32_t i = 0; i < *qc && !r.failed(); ++i) {
                CgiQueryCondition c;
                if (auto t = r.text(kMaxToken))
                    c.text = std::move(*t);
                readIds(r, c.indexes, 38);
                g.queryConditions.push_back(std::move(c));
            }
        }
        std::vector<int> caps;
        readIds(r, caps, 40);
        // Capability values are clamped into 0..3, so 5 is stored as 3 and -1 as 0.
        for (int v : caps)
            g.baseCapabilities.push_back(static_cast<uint8_t>(std::clamp(v, 0, 3)));
        if (const auto ranges = r.count(40)) {
            for (int32_t i = 0; i < *ranges && !r.failed(); ++i) {
                const auto p = r.number();
                const auto s = r.number();
                const auto e = r.number();
                const auto st = r.number();
                if (p && s && e && st) {
                    // A step below 1 records a fault that refuses the whole action text; the range
                    // is still appended, but only to the local list that is then discarded.
                    if (*st < 1)
                        r.fail("a range step below 1");
                    g.ranges.push_back({ *p, *s, *e, *st });
                }
            }
        }
        groups.push_back(std::move(g));
    }
    // out.actionGroups is replaced only on success, and the rest of the record is left untouched.
    if (r.failed())
        return r.error();
    out.actionGroups = std::move(groups);
    return std::nullopt;
}

std::optional<TemplateError> loadModelTemplate(std::string_view text, CgiBrandTemplate& out)
{
    // Model texts treat any parenthesised token as a label.
    Reader r(text, false);
    std::vector<CgiModelGroup> groups;
    std::vector<CgiCapabilityModel> caps;
    r.section("model groups");
    const auto n = r.count(256);
    for (int32_t gi = 0; n && gi < *n && !r.failed(); ++gi) {
        CgiModelGroup g;
        const auto number = r.number();
        const auto index = r.number();
        const auto models = r.count(1000);
        // A missing header field can only mean the Reader has failed, so stopping the loop here
        // loses nothing.
        if (!number || !index || !models)
            break;
        g.number = *number;
        g.modelIndex = *index;
        for (int32_t mi = 0; mi < *models && !r.failed(); ++mi) {
            CgiModel m;
            if (auto name = r.text(255))
                m.name = std::move(*name);
            if (const auto items = r.count(200)) {
                // Item ids are 100 plus position; an item is kept only when all four fields were
                // read.
                for (int32_t i = 0; i < *items && !r.failed(); ++i) {
                    const auto type = r.number();
                    auto condition = r.text(kMaxToken);
                    const auto param = r.number();
                    auto value = r.text(255);
                    if (type && condition && param && value)
                        m.items.push_back(
                            { 100 + i, *type, std::move(*condition), *param, std::move(*value) });
                }
            }
            g.models.push_back(std::move(m));
        }
        groups.push_back(std::move(g));
    }
    r.section("capability models");
    // Capability models follow all model groups and are read even when there are no groups.
    if (const auto cn = r.count(1000)) {
        for (int32_t i = 0; i < *cn && !r.failed(); ++i) {
            auto name = r.text(255);
            auto cap = r.text(703);
            if (name && cap)
                caps.push_back({ std::move(*name), std::move(*cap) });
        }
    }
    // Both lists are assigned only after the whole text has been read without fault.
    if (r.failed())
        return r.error();
    out.modelGroups = std::move(groups);
    out.capabilityModels = std::move(caps);
    return std::nullopt;
}

} // namespace kernel::cgi
