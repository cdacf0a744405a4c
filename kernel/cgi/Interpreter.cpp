/*
 * Runs a brand's scripted actions over one command's value slots and parameter values, before a
 * request is sent (compose) and after its reply arrives (interpret). interpretCommand first checks
 * the command's ranges, which may clamp slots or stop the request, and then runs the set list.
 * interpretReply clears "null" and "None" values and runs the get list. Both then hand the command
 * to group-specific fixups. Actions and conditions address texts by [n] through Table, whose
 * numbering puts the slots first in compose and the parameters first in interpret. The remaining
 * functions adjust slots, capabilities and result codes by model name, brand id and group.
 */
#include "kernel/cgi/Interpreter.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace kernel::cgi {
namespace {

// Upper bound on the length of texts written by actions; cut enforces it.
constexpr std::size_t kTextMax = 255;

// "[n]" at the start of a text: n, or nothing.
std::optional<int> reference(std::string_view t)
{
    // Needs at least "[n]" and rejects "[]" and non-digits. Only the leading reference counts, so
    // "[12]abc" gives 12. A number already above 1000 is rejected at its next digit.
    if (t.size() < 3 || t.front() != '[')
        return std::nullopt;
    const auto close = t.find(']');
    if (close == std::string_view::npos || close == 1)
        return std::nullopt;
    int n = 0;
    for (std::size_t i = 1; i < close; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(t[i])) || n > 1000)
            return std::nullopt;
        n = n * 10 + (t[i] - '0');
    }
    return n;
}

// The texts an action sees: in compose the value slots then the parameters, in
// interpret the parameters then the value slots.
class Table {
public:
    Table(Command& c, bool compose)
        : c_(c)
        , compose_(compose)
    {
    }
    // One [n] numbering over both halves. Composing, [0] up to kValueSlots-1 are slots and the
    // next kParamEntries numbers are parameter values; interpreting, the order is reversed.
    // Negative numbers and numbers beyond both halves give null.
    std::string* at(int n) const
    {
        if (n < 0)
            return nullptr;
        if (compose_) {
            if (n < kValueSlots)
                return &c_.slots[n];
            n -= kValueSlots;
            return n < kParamEntries ? &c_.params[n].value : nullptr;
        }
        if (n < kParamEntries)
            return &c_.params[n].value;
        n -= kParamEntries;
        return n < kValueSlots ? &c_.slots[n] : nullptr;
    }
    // The target of an action: a parameter in compose, a value slot in interpret.
    std::string* target(int n) const { return compose_ ? param(n) : slot(n); }
    // Receivers of PARSE: the other half.
    std::string* receiver(int n) const { return compose_ ? param(n) : slot(n); }
    // The half PARSE reads from: a slot in compose, a parameter in interpret.
    std::string* source(int n) const { return compose_ ? slot(n) : param(n); }
    std::string* slot(int n) const { return n >= 0 && n < kValueSlots ? &c_.slots[n] : nullptr; }
    std::string* param(int n) const { return n >= 0 && n < kParamEntries ? &c_.params[n].value : nullptr; }
    // Conditions read the first half only.
    std::vector<const std::string*> conditionOperands() const
    {
        // Composing, conditions see the slots; interpreting, they see the parameter values,
        // numbered from [0] as in at().
        std::vector<const std::string*> out;
        const int n = compose_ ? kValueSlots : kParamEntries;
        for (int i = 0; i < n; ++i)
            out.push_back(at(i));
        return out;
    }
    bool compose() const { return compose_; }

private:
    Command& c_;
    bool compose_;
};

// Truncates a text to kTextMax characters.
std::string cut(std::string s)
{
    if (s.size() > kTextMax)
        s.resize(kTextMax);
    return s;
}

// ADD and MULTI: nothing when a referenced text is empty.
std::optional<int64_t> arithmetic(std::string_view command, const Table& t, bool multiply)
{
    // The first term is folded with the initial operator, so it simply becomes the starting value.
    int64_t acc = multiply ? 1 : 0;
    std::size_t at = 0;
    char op = multiply ? '*' : '+';
    // Terms are "[n]" references, "(number)" literals or bare digits, joined by + or - for ADD and
    // by * for MULTI. Any other joining character ends the expression and returns the result so
    // far. Example for ADD: "[0]+5" with text [0] holding 10 gives 15.
    while (at <= command.size()) {
        int64_t v = 0;
        if (at < command.size() && command[at] == '[') {
            const auto close = command.find(']', at);
            if (close == std::string_view::npos)
                return std::nullopt;
            const auto n = reference(command.substr(at, close - at + 1));
            const std::string* text = n ? t.at(*n) : nullptr;
            if (!text || text->empty())
                return std::nullopt;
            v = leadingNumber(*text);
            at = close + 1;
        } else if (at < command.size() && command[at] == '(') {
            const auto close = command.find(')', at);
            if (close == std::string_view::npos)
                return std::nullopt;
            v = leadingNumber(command.substr(at + 1, close - at - 1));
            at = close + 1;
        } else {
            std::size_t end = at;
            while (end < command.size() && std::isdigit(static_cast<unsigned char>(command[end])))
                ++end;
            v = leadingNumber(command.substr(at, end - at));
            at = end;
        }
        // Products are clamped to the 32-bit range after each step; sums and differences are not.
        if (op == '*')
            acc = std::clamp<int64_t>(acc * v, INT32_MIN, INT32_MAX);
        else if (op == '-')
            acc -= v;
        else
            acc += v;
        if (at >= command.size())
            break;
        op = command[at++];
        if (multiply ? op != '*' : (op != '+' && op != '-'))
            break;
    }
    return acc;
}

// Always returns at least one piece: empty text gives one empty piece, and adjacent separators
// give empty pieces between them.
std::vector<std::string_view> split(std::string_view text, std::string_view by)
{
    std::vector<std::string_view> out;
    std::size_t at = 0;
    for (auto end = text.find(by); end != std::string_view::npos; end = text.find(by, at)) {
        out.push_back(text.substr(at, end - at));
        at = end + by.size();
    }
    out.push_back(text.substr(at));
    return out;
}

// Segments "[n]" choose where the next field goes; other segments are separators. A field ends at
// the first source character that occurs in the separator, and the full separator must stand
// there, otherwise parsing stops, with PARSE_COPY then copying the whole source into the pending
// receiver. Example: source "12,34" with command "[0]&,&[1]" gives receiver 0 "12" and receiver 1
// "34".
void runParse(const CgiAction& a, const Table& t, bool copyOnMismatch)
{
    const std::string* src = t.source(a.param);
    if (!src)
        return;
    const std::string source = *src;
    std::string* pending = nullptr;
    std::size_t at = 0;
    for (const auto segment : split(a.command, "&")) {
        if (!segment.empty() && segment.front() == '[') {
            const auto n = reference(segment);
            pending = n ? t.receiver(*n) : nullptr;
            continue;
        }
        // Empty separators and separators longer than 15 characters are skipped.
        if (segment.empty() || segment.size() > 15)
            continue;
        const auto stop = source.find_first_of(segment, at);
        const auto field = source.substr(at, (stop == std::string::npos ? source.size() : stop) - at);
        if (stop == std::string::npos || source.compare(stop, segment.size(), segment) != 0) {
            if (copyOnMismatch && pending)
                *pending = source;
            return;
        }
        if (pending)
            *pending = cut(field);
        pending = nullptr;
        at = stop + segment.size();
    }
    // After the last separator, the rest of the source goes to the last pending receiver.
    if (pending)
        *pending = cut(source.substr(std::min(at, source.size())));
}

// Accepts an optional 0x prefix. Characters that are not hex digits count as 0, and only the low
// 32 bits are kept. Example: "0x1F" gives "31".
std::string hexToLong(std::string_view text)
{
    if (text.starts_with("0x") || text.starts_with("0X"))
        text.remove_prefix(2);
    uint64_t v = 0;
    for (const char ch : text) {
        int d = 0;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        v = (v << 4 | static_cast<uint64_t>(d)) & 0xFFFFFFFFu;
    }
    return std::to_string(v);
}

// The command is "prefix,width,case". The value, as an unsigned 32-bit number, is written with
// width digits (0 to 16, digits beyond the eighth being 0), in upper case when case is "C", and
// "(no)" means no prefix. Example: "0x,4,C" on "255" gives "0x00FF". A text that is not an
// optional '-' followed by digits gives nothing.
std::optional<std::string> longToHex(std::string_view command, std::string_view text)
{
    const auto fields = split(command, ",");
    if (fields.size() < 3 || text.empty())
        return std::nullopt;
    const bool numeric = std::all_of(text.begin() + (text.front() == '-' ? 1 : 0), text.end(), [](char ch) {
        return std::isdigit(static_cast<unsigned char>(ch));
    }) && text != "-";
    if (!numeric)
        return std::nullopt;
    const int width = std::clamp(leadingNumber(fields[1]), 0, 16);
    const auto v = static_cast<uint32_t>(leadingNumber(text));
    const char* digits = fields[2] == "C" ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string hex;
    for (int i = width - 1; i >= 0; --i)
        hex += digits[i >= 8 ? 0 : (v >> (4 * i)) & 15];
    return std::string(fields[0] == "(no)" ? "" : fields[0]) + hex;
}

// The command is "from->to". Each side is cut to 63 characters with (s) standing for a space, and
// a right side of "(no)" deletes matches. Without an arrow, or with an empty left side, the target
// is unchanged. Example: "(s)->_" turns "a b c" into "a_b_c".
std::string replaceText(std::string_view command, std::string_view target)
{
    const auto arrow = command.find("->");
    if (arrow == std::string_view::npos)
        return std::string(target);
    auto side = [](std::string_view s, bool right) {
        std::string out(s.substr(0, 63));
        if (right && out == "(no)")
            return std::string();
        for (auto at = out.find("(s)"); at != std::string::npos; at = out.find("(s)", at + 1))
            out.replace(at, 3, " ");
        return out;
    };
    const std::string from = side(command.substr(0, arrow), false);
    const std::string to = side(command.substr(arrow + 2), true);
    if (from.empty())
        return std::string(target);
    std::string out;
    std::size_t at = 0;
    // Replaces non-overlapping matches, left to right.
    for (auto hit = target.find(from); hit != std::string_view::npos; hit = target.find(from, at)) {
        out.append(target.substr(at, hit - at)).append(to);
        at = hit + from.size();
    }
    out.append(target.substr(at));
    return cut(std::move(out));
}

// The target is a parameter when composing and a value slot when interpreting; a null target makes
// most actions do nothing.
void runAction(const CgiAction& a, const Table& t)
{
    std::string* target = t.target(a.param);
    switch (a.type) {
    case kActAdd:
    case kActMulti:
        if (target)
            if (const auto v = arithmetic(a.command, t, a.type == kActMulti))
                *target = std::to_string(*v);
        break;
    case kActFix:
        if (target)
            *target = cut(a.command);
        break;
    case kActCopy:
        // COPY does nothing when the source is the target itself.
        if (const auto n = reference(a.command); n && target)
            if (const std::string* src = t.at(*n); src && src != target)
                *target = *src;
        break;
    case kActCombine:
        if (target) {
            std::string out;
            // COMBINE: each "[n]" segment is replaced by its text, and any other segment,
            // including an unresolved reference, is kept literally. Example: "[0]&-&[1]" with
            // texts "a" and "b" gives "a-b".
            for (const auto segment : split(a.command, "&")) {
                const auto n = segment.size() > 2 ? reference(segment) : std::nullopt;
                const std::string* src = n ? t.at(*n) : nullptr;
                out += src ? std::string_view(*src) : segment;
            }
            *target = cut(std::move(out));
        }
        break;
    case kActParse:
        runParse(a, t, false);
        break;
    // PARSE_COPY runs only when interpreting a reply.
    case kActParseCopy:
        if (!t.compose())
            runParse(a, t, true);
        break;
    case kActRemove:
        if (target)
            target->clear();
        break;
    // STRCAT and LONG_TO_HEX always work on a value slot, whichever direction runs.
    case kActStrcat:
        if (std::string* s = t.slot(a.param))
            *s = cut(*s + a.command);
        break;
    case kActReplace:
        if (target)
            *target = replaceText(a.command, *target);
        break;
    case kActHexToLong:
        if (std::string* s = t.compose() ? t.param(a.param) : t.slot(a.param))
            *s = hexToLong(*s);
        break;
    case kActLongToHex:
        if (std::string* s = t.slot(a.param))
            if (auto hex = longToHex(a.command, *s))
                *s = std::move(*hex);
        break;
    default:
        break;
    }
}

// Ids 100 to 199 run the action with that id. Ids from 200 up run a condition and, when it holds,
// the action it names. Ids below 100 and ids with no matching entry are ignored, and only the
// first entry with a given id is used. Conditions read the texts as they stand at that point of
// the list, after earlier actions.
void runList(const CgiActionGroup& g, const std::vector<int>& ids, const Table& t)
{
    for (const int id : ids) {
        if (id >= 100 && id <= 199) {
            const auto it
                = std::find_if(g.actions.begin(), g.actions.end(), [&](const auto& a) { return a.id == id; });
            if (it != g.actions.end())
                runAction(*it, t);
        } else if (id >= 200) {
            const auto c = std::find_if(
                g.conditions.begin(), g.conditions.end(), [&](const auto& x) { return x.id == id; });
            if (c == g.conditions.end())
                continue;
            const auto operands = t.conditionOperands();
            if (!evalCondition(c->text, operands))
                continue;
            const auto it = std::find_if(
                g.actions.begin(), g.actions.end(), [&](const auto& a) { return a.id == c->actionId; });
            if (it != g.actions.end())
                runAction(*it, t);
        }
    }
}

// "*" any run, "?" one character; the whole text must be used.
bool wildcard(std::string_view text, std::string_view pattern)
{
    // Greedy matching with backtracking: on a mismatch after a '*', the star absorbs one more
    // character and matching resumes. Example: "abc" matches "a*c" and "a?c" but not "a*b".
    std::size_t t = 0, p = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool clauseTrue(std::string_view clause, std::span<const std::string* const> ops)
{
    // An operand "[n]" reads the n-th condition text. Anything else, or a reference past the
    // operands, is used literally.
    auto operand = [&](std::string_view s) -> std::string {
        if (const auto n = reference(s); n && s.back() == ']' && *n < static_cast<int>(ops.size()) && ops[*n])
            return *ops[*n];
        return std::string(s);
    };
    // Clause forms are tried in order: EMPTY tests, then "$$" substring tests, then comparisons.
    // In EMPTY tests a missing or out-of-range operand counts as empty, and a clause without a
    // leading reference is true.
    for (const auto& [word, wantEmpty] : { std::pair { "!=EMPTY", false }, { "==EMPTY", true } }) {
        if (clause.find(word) != std::string_view::npos) {
            const auto n = reference(clause);
            if (!n)
                return true;
            const bool empty = *n >= static_cast<int>(ops.size()) || !ops[*n] || ops[*n]->empty();
            return empty == wantEmpty;
        }
    }
    // "[n]$$text" holds when text occurs in the n-th operand.
    if (const auto at = clause.find("$$"); at != std::string_view::npos) {
        const auto n = reference(clause);
        if (!n)
            return true;
        const std::string text = *n < static_cast<int>(ops.size()) && ops[*n] ? *ops[*n] : std::string();
        return text.find(clause.substr(at + 2)) != std::string::npos;
    }
    // Two-character operators are tried before > and <, so "a>=b" is not read as "a" > "=b". ==
    // and != compare by wildcard with the right side as the pattern. The others compare leading
    // numbers as unsigned 32-bit values, so a negative leading number compares above any positive
    // one. A clause matching none of these forms is true.
    for (const std::string_view op : { "==", "<=", ">=", ">", "<", "!=" }) {
        const auto at = clause.find(op);
        if (at == std::string_view::npos)
            continue;
        const std::string left = operand(clause.substr(0, at));
        const std::string right = operand(clause.substr(at + op.size()));
        if (op == "==")
            return wildcard(left, right);
        if (op == "!=")
            return !wildcard(left, right);
        const auto l = static_cast<uint32_t>(leadingNumber(left));
        const auto r = static_cast<uint32_t>(leadingNumber(right));
        if (op == "<=")
            return l <= r;
        if (op == ">=")
            return l >= r;
        if (op == "<")
            return l < r;
        return l > r;
    }
    return true;
}

// An empty slot, or a range naming no slot, passes. Values compare as unsigned 32-bit numbers.
// Outside [start, end] the value is clamped for the flagged group and slot combinations and for
// group 6 slot 8. Below the start, groups 112 to 114 otherwise pass unchanged; above the end,
// group 6 slot 9 passes unchanged; every other case fails. The value must then lie a whole number
// of steps above start: start 0 with step 5 accepts 15 and rejects 12.
bool rangeOk(Command& c, const CgiRange& r)
{
    if (r.param < 0 || r.param >= kValueSlots || c.slots[r.param].empty())
        return true;
    std::string& s = c.slots[r.param];
    const int d = r.param;
    const auto v = static_cast<uint32_t>(leadingNumber(s));
    const auto start = static_cast<uint32_t>(r.start);
    const auto end = static_cast<uint32_t>(r.end);
    const bool stream = c.group >= 112 && c.group <= 114 && d >= 1 && d <= 4;
    const bool video = c.group == 2 && ((d >= 10 && d <= 17) || (d >= 22 && d <= 25));
    // For these slots a 0 below the start is accepted as it stands rather than clamped.
    const bool videoZeroStays = c.group == 2 && ((d >= 10 && d <= 13) || (d >= 22 && d <= 25));
    uint32_t value = v;
    if (v < start) {
        if (videoZeroStays && v == 0)
            return true;
        if (stream || video || (c.group == 6 && d == 8))
            value = start;
        else if (c.group >= 112 && c.group <= 114)
            return true;
        else
            return false;
    } else if (v > end) {
        if (stream || video || (c.group == 6 && d == 8))
            value = end;
        else if (c.group == 6 && d == 9)
            return true;
        else
            return false;
    }
    if (r.step >= 1 && (value - start) % static_cast<uint32_t>(r.step) != 0)
        return false;
    // Only a clamped value is written back, in decimal.
    if (value != v)
        s = std::to_string(value);
    return true;
}

} // namespace

// Clauses joined by && must all hold, and each clause is read up to 127 characters. An empty
// condition is a single empty clause, which is true.
bool evalCondition(std::string_view condition, std::span<const std::string* const> operands)
{
    for (const auto clause : split(condition, "&&")) {
        if (!clauseTrue(clause.substr(0, 127), operands))
            return false;
    }
    return true;
}

int interpretCommand(const CgiActionGroup* actions, Command& c)
{
    // Ranges are checked before any action runs. One failing range means no request is sent, and
    // slots clamped by earlier ranges keep their new values.
    if (actions) {
        for (const auto& r : actions->ranges)
            if (!rangeOk(c, r))
                return kCgiNothingToSend;
    }
    if (actions)
        runList(*actions, actions->setList, Table(c, true));
    switch (c.group) {
    case 2:
        streamComposeFixups(c);
        break;
    case 6:
        ptzComposeFixups(c);
        break;
    case 8:
        presetComposeFixups(c);
        break;
    case 9:
        accountComposeFixups(c);
        break;
    default:
        break;
    }
    return 0;
}

int interpretReply(const CgiActionGroup* actions, Command& c)
{
    // "null" and "None" are cleared before the get list runs, so EMPTY conditions and actions see
    // them as empty.
    for (auto& p : c.params)
        if (p.value == "null" || p.value == "None")
            p.value.clear();
    if (actions)
        runList(*actions, actions->getList, Table(c, false));
    switch (c.group) {
    case 2:
        streamParseFixups(c);
        break;
    case 8:
        presetParseFixups(c);
        break;
    case 9:
        accountParseFixups(c);
        break;
    default:
        otherParseFixups(c);
        break;
    }
    return 0;
}

int applyModelTransfer(const CgiModelGroup* models, Command& c, int type)
{
    // Returns 1 when there is no model group, its model slot index is invalid or that slot is
    // empty; -1 on a malformed capability or range item; 0 otherwise.
    if (!models || models->modelIndex < 0 || models->modelIndex >= kValueSlots)
        return 1;
    const std::string model = c.slots[models->modelIndex];
    if (model.empty())
        return 1;
    // The operands point at the slots themselves, so a value written by one item is seen by the
    // conditions of later items.
    std::vector<const std::string*> ops;
    for (auto& s : c.slots)
        ops.push_back(&s);
    // Every model whose name is a prefix of the model text applies, in list order, so later
    // matches overwrite earlier ones.
    for (const auto& m : models->models) {
        if (!model.starts_with(m.name))
            continue;
        for (const auto& item : m.items) {
            // A capability request also applies range items.
            const bool wanted
                = item.type == type || (type == kTransferGetCap && item.type == kTransferGetRange);
            if (!wanted || item.param < 0 || item.param >= kValueSlots || !evalCondition(item.condition, ops))
                continue;
            if (item.type == kTransferGetValue) {
                c.slots[item.param] = item.value;
            } else if (item.type == kTransferGetCap) {
                // A capability must be a single digit from 0 to 3. A range item must hold exactly
                // three comma-separated numbers, each stored as a byte.
                if (item.value.size() != 1 || item.value[0] < '0' || item.value[0] > '3')
                    return -1;
                c.caps[item.param] = static_cast<uint8_t>(item.value[0] - '0');
            } else if (item.type == kTransferGetRange) {
                const auto fields = split(item.value, ",");
                if (fields.size() != 3)
                    return -1;
                for (int k = 0; k < 3; ++k)
                    c.ranges[item.param][k] = static_cast<uint8_t>(leadingNumber(fields[k]));
            }
        }
    }
    return 0;
}

std::string pickCapabilityText(const Command& c)
{
    // The first capability model whose name prefixes slot 27 supplies the text. No brand, an empty
    // slot or no match gives empty text.
    if (!c.brand || c.slots[27].empty())
        return {};
    for (const auto& m : c.brand->capabilityModels)
        if (c.slots[27].starts_with(m.name))
            return m.capability;
    return {};
}

int replyFixups(Command& c, int result)
{
    // Group 0 falls back to the host when slot 10 is empty.
    if (c.group == 0 && c.slots[10].empty())
        c.slots[10] = c.host;
    // For gets of groups 1, 7 and 6, any failure other than a timeout or a refused account becomes
    // success with slot 0 set to "0".
    if (!c.set && result != 0 && result != kCgiTimeout && result != kCgiAccountRefused) {
        if (c.group == 1 || c.group == 7) {
            result = 0;
            c.slots[0] = "0";
        } else if (c.group == 6) {
            result = 0;
            c.slots[0] = "0";
            c.slots[1] = "0";
        }
    }
    // For group 6 gets, slot 1 is then recomputed as "1" when any of slots 2 to 6 holds text,
    // overriding the "0" written above.
    if (!c.set && c.group == 6) {
        const bool any
            = std::any_of(c.slots.begin() + 2, c.slots.begin() + 7, [](const auto& s) { return !s.empty(); });
        c.slots[1] = any ? "1" : "0";
    }
    return result;
}

int brandResultFixups(const Command& c, int r)
{
    // Brand 1 group 21 sets with slot 1 "0" become an HTTP error whatever the result. The other
    // checks turn specific codes into success for the listed brand, group and direction
    // combinations.
    if (c.brandId == 1 && c.set && c.group == 21 && c.slots[1] == "0")
        return kCgiHttpError;
    if (c.brandId == 11 && c.set && c.group == 6 && (r == -7 || r == -8))
        return 0;
    if (c.brandId == 11 && c.set && c.group == 9 && r == -5)
        return 0;
    if (c.brandId == 23 && c.set && r == -7)
        return 0;
    if (r == -8) {
        const bool getVideo = !c.set && c.group == 2 && (c.brandId == 26 || c.brandId == 45);
        const bool setAny = c.set
            && (c.brandId == 6 || c.brandId == 7 || c.brandId == 8 || c.brandId == 12 || c.brandId == 27);
        const bool setSystem = c.set && c.brandId == 43 && c.group == 5;
        if (getVideo || setAny || setSystem)
            return 0;
    }
    return r;
}

void setReplyFixups(Command& c)
{
    // Brand 1 group 21: a "0" in slot 1 is replaced by parameter 1's value when that value is not
    // "0".
    if (c.brandId == 1 && c.group == 21 && c.slots[1] == "0" && c.params[1].value != "0")
        c.slots[1] = c.params[1].value;
    // Brand 12 group 8: the number after the next space following "ptz_patrol " in body area 0 is
    // appended to slot 0 after a comma, or -1 when absent. Example: "ptz_patrol 1 7" gives k 7, so
    // slot 0 "x" becomes "x,7".
    if (c.brandId == 12 && c.group == 8) {
        int k = -1;
        const auto at = c.bodyAreas[0].find("ptz_patrol ");
        if (at != std::string::npos) {
            const auto rest = std::string_view(c.bodyAreas[0]).substr(at + 11);
            const auto blank = rest.find(' ');
            if (blank != std::string_view::npos)
                k = leadingNumber(rest.substr(blank + 1));
        }
        c.slots[0] = cut(c.slots[0] + "," + std::to_string(k));
    }
}

} // namespace kernel::cgi
