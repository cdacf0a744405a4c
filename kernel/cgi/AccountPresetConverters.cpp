// Preset (group 8) and account (group 9) converters, and the other parse converter.
// Brands without a case pass through unchanged.
#include "kernel/cgi/ConverterText.h"
#include "kernel/cgi/Interpreter.h"
#include "kernel/cgi/PtzFrames.h"

#include <algorithm>
#include <cstdio>

namespace kernel::cgi {
namespace {

using namespace conv;

// "name,password": both fields, or nothing.
std::optional<std::pair<std::string, std::string>> account(const std::string& slot)
{
    // Needs a comma after at least one character: "admin,secret" gives ("admin", "secret"),
    // "admin," gives an empty password, while ",x" and "admin" give nothing.
    const auto comma = slot.find(',');
    if (comma == std::string::npos || comma == 0)
        return std::nullopt;
    return std::pair { slot.substr(0, comma), slot.substr(comma + 1) };
}

// The preset number before the first comma (n,name or n,x,name).
std::optional<int> presetNumber(const std::string& slot)
{
    // Only a slot whose first character is a digit counts; an empty slot or one starting with a
    // space or sign gives nothing, so the fixups below leave their params alone.
    if (slot.empty() || slot[0] < '0' || slot[0] > '9')
        return std::nullopt;
    return leadingNumber(slot);
}

// The quoted names after `key` up to the line's end.
std::optional<std::vector<std::string>> quotedNames(
    std::string_view body, std::string_view key, std::string_view eol)
{
    // Only the first occurrence of key is read, and the names must end in eol; a key on a last
    // line without eol yields nothing rather than an empty list.
    const auto at = body.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    const auto end = body.find(eol, at);
    if (end == std::string_view::npos)
        return std::nullopt;
    std::vector<std::string> names;
    // The text between key and eol is cut at commas and every double quote removed:
    // admin="root","op" followed by eol gives root and op; empty pieces are dropped.
    for (auto& field : split(body.substr(at + key.size(), end - at - key.size()), ",")) {
        std::string n;
        for (char ch : field)
            if (ch != '"')
                n += ch;
        if (!n.empty())
            names.push_back(n);
    }
    return names;
}

// Admins are required and viewers come from viewer= or, failing that, axview=; without either,
// slot 4 keeps what it held.
void axisAccounts(Command& c, std::string_view eol)
{
    const std::string_view body = c.bodyAreas[0];
    const auto admins = quotedNames(body, "admin=", eol);
    if (!admins)
        return;
    auto viewers = quotedNames(body, "viewer=", eol);
    if (!viewers)
        viewers = quotedNames(body, "axview=", eol);
    if (!viewers)
        return;
    std::string list;
    for (const auto& a : *admins)
        addEntry(list, a, 1);
    for (const auto& v : *viewers) {
        // A viewer whose name begins with any admin name is left out, so admins listed again among
        // viewers appear once, with flag 1.
        const bool admin
            = std::any_of(admins->begin(), admins->end(), [&](const auto& a) { return v.starts_with(a); });
        if (!admin)
            addEntry(list, v, 0);
    }
    c.slots[4] = list;
}

void kdtAccounts(Command& c)
{
    const std::string_view body = c.bodyAreas[0];
    std::string list;
    std::size_t at = 0;
    // For each name, the first group= at or after the current position sets the flag: group 7
    // gives 1, any other number 0; with no group= left the list ends there.
    while (const auto name = between(body, at, "username=", ';')) {
        const auto group = body.find("group=", at);
        if (group == std::string_view::npos)
            break;
        addEntry(list, *name, leadingNumber(body.substr(group + 6)) == 7 ? 1 : 0);
    }
    c.slots[4] = list;
    c.slots[5] = "kovel";
}

void avtechAccounts(Command& c)
{
    std::string list;
    // Words are space-separated: "alice.Level=SUPERVISOR" adds alice with flag 1, any other level
    // gives flag 0, and words without .Level= are skipped.
    for (const auto& word : split(c.bodyAreas[0], " ")) {
        const auto dot = word.find(".Level=");
        if (dot == std::string::npos)
            continue;
        addEntry(list, std::string_view(word).substr(0, dot),
            word.substr(dot + 7).starts_with("SUPERVISOR") ? 1 : 0);
    }
    c.slots[4] = list;
}

void sonyAccounts(Command& c)
{
    c.slots[2] = c.params[2].value;
    std::string list;
    for (const auto& item : split(c.bodyAreas[0], "&")) {
        const bool admin = item.starts_with("Administrator=");
        if (!admin && !item.starts_with("User"))
            continue;
        const auto eq = item.find('=');
        if (eq == std::string::npos)
            continue;
        // The value runs from after '=' to the next comma; with no comma, npos minus eq stays huge
        // and substr takes the rest. Items that fail to decode are skipped, and the name is the
        // decoded text before the first colon, or all of it when there is none.
        const std::string encoded = item.substr(eq + 1, item.find(',', eq) - eq - 1);
        const auto decoded = base64Decode(encoded);
        if (!decoded)
            continue;
        const auto colon = decoded->find(':');
        addEntry(list, decoded->substr(0, colon), admin ? 1 : 0);
    }
    c.slots[4] = list;
}

void pssAccounts(Command& c)
{
    std::string out;
    int commas = 0;
    // Double quotes are dropped and commas alternate: the first, third and so on become ':' and
    // the others stay, so "a","1","b","0" gives a:1,b:0 and then a:1,b:0, once the trailing comma
    // is added.
    for (const char ch : c.params[0].value) {
        if (ch == '"')
            continue;
        if (ch == ',')
            out += (commas++ % 2 == 0) ? ':' : ',';
        else
            out += ch;
    }
    if (!out.empty() && out.back() != ',')
        out += ',';
    c.slots[4] = out.substr(0, kListMax);
}

void huntAccounts(Command& c)
{
    std::string list;
    for (const auto& line : split(c.bodyAreas[0], "<br>")) {
        const auto eq = line.find('=');
        // The colon is looked for only after '='; lines lacking either are skipped.
        const auto colon = line.find(':', eq == std::string::npos ? 0 : eq);
        if (eq == std::string::npos || colon == std::string::npos)
            continue;
        std::string name = line.substr(0, eq);
        // Leading CR, LF and spaces are stripped; a name made only of them becomes empty and is
        // skipped.
        name.erase(0, name.find_first_not_of("\r\n "));
        if (name == "Check" || name == "http_admin" || name.empty())
            continue;
        addEntry(list, name, line.substr(colon + 1).starts_with("ADMIN") ? 1 : 0);
    }
    c.slots[4] = list;
}

// Lines "name=..." after the line that names root.
void etrovisionAccounts(Command& c)
{
    const auto lines = split(c.bodyAreas[0], "\n");
    // The list starts with root as flag 1; lines are skipped up to and including the first in
    // which has() finds root, and each later line with a name before '=' adds it with flag 0.
    std::string list = "root:1,";
    bool afterRoot = false;
    for (const auto& line : lines) {
        if (!afterRoot) {
            afterRoot = has(line, "root");
            continue;
        }
        const auto eq = line.find('=');
        if (eq != std::string::npos && eq > 0)
            addEntry(list, std::string_view(line).substr(0, eq), 0);
    }
    c.slots[4] = list;
}

void rapidMaxAccounts(Command& c)
{
    std::string list;
    bool first = true;
    for (const auto& line : split(c.bodyAreas[0], "\n")) {
        const auto eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        const std::string kind = line.substr(eq + 1);
        // The first accepted line must be of kind Administrator and gets flag 1; lines before it
        // are skipped, and after it only kinds starting with Users are taken, with flag 0.
        if (first && !kind.starts_with("Administrator"))
            continue;
        if (!first && !kind.starts_with("Users"))
            continue;
        addEntry(list, std::string_view(line).substr(0, eq), first ? 1 : 0);
        first = false;
    }
    dropLastComma(list);
    c.slots[4] = list;
}

void canonAccounts(Command& c)
{
    std::string list = "root:1,";
    const std::string& v = c.params[0].value;
    std::size_t at = 0;
    // Names are separated by '%' plus the two characters after it, a URL percent-escape, so
    // alice%2Cbob gives alice and bob; a '%' at the very end puts at past the size and ends the
    // loop.
    while (at <= v.size()) {
        const auto sep = v.find('%', at);
        const auto name = v.substr(at, sep == std::string::npos ? std::string::npos : sep - at);
        if (!name.empty())
            addEntry(list, name, 0);
        if (sep == std::string::npos)
            break;
        at = sep + 3;
    }
    c.slots[4] = list;
}

void gemtekAccounts(Command& c)
{
    const std::string_view body = c.bodyAreas[0];
    const auto size = body.find("size=");
    if (size == std::string_view::npos)
        return;
    // The count after size= is clamped to 0..50, so a negative count reads nothing and a huge one
    // at most 50 entries; with no size= slot 4 keeps what it held.
    const int count = std::clamp(leadingNumber(body.substr(size + 5)), 0, 50);
    std::string list;
    std::size_t at = size;
    for (int i = 0; i < count; ++i) {
        const auto user = body.find("username=", at);
        const auto privilege = body.find("privilege=", user == std::string_view::npos ? at : user);
        if (user == std::string_view::npos || privilege == std::string_view::npos)
            break;
        // The name after username= ends at '&', CR, LF or the body's end; the flag passed on is
        // the number after privilege=, and the next search starts past that privilege=.
        const auto end = body.find_first_of("&\r\n", user + 9);
        const auto name
            = body.substr(user + 9, (end == std::string_view::npos ? body.size() : end) - user - 9);
        addEntry(list, name, leadingNumber(body.substr(privilege + 10)));
        at = privilege + 10;
    }
    c.slots[4] = list;
}

void vivotekAccounts(Command& c)
{
    const std::string_view body = c.bodyAreas[0];
    // The list starts with root as flag 1, and the first name found is not added.
    std::string list = "root:1,";
    std::size_t at = 0;
    bool first = true;
    while (const auto name = between(body, at, "name='", '\'')) {
        const auto privilege = body.find("privilege=", at);
        // The privilege counts as admin when its value, after any quotes, starts with 'a'.
        const bool admin = privilege != std::string_view::npos
            && body.substr(privilege + 10).find_first_not_of("'\"") != std::string_view::npos
            && body.substr(privilege + 10 + body.substr(privilege + 10).find_first_not_of("'\""))
                   .starts_with("a");
        if (first) {
            first = false;
            continue;
        }
        if (!name->empty())
            addEntry(list, *name, admin ? 1 : 0);
    }
    c.slots[4] = list;
}

void namesFrom(std::string& list, std::string_view text, std::string_view by, int flag)
{
    for (const auto& n : split(text, by))
        if (!n.empty())
            addEntry(list, n, flag);
}

void nadatelAccounts(Command& c)
{
    // Works in place on slot 4 rather than on the body: the second, fourth and later even colons
    // become commas, and the character after the first, third and so on is rewritten as '1' or
    // '0'.
    std::string& s = c.slots[4];
    int colons = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != ':')
            continue;
        if (colons++ % 2 == 1) {
            s[i] = ',';
        } else if (i + 1 < s.size()) {
            s[i + 1] = s.find('0', i + 1) != std::string::npos ? '1' : '0';
        }
    }
}

std::string unquote(std::string_view v)
{
    std::string out;
    for (const char ch : v)
        if (ch != '"')
            out += ch;
    return out;
}

void trendnetAccounts(Command& c)
{
    std::string list;
    // Param 6 holds the admin name, flag 1, and params 7 and 8 comma lists of other names, flag 0;
    // quotes are removed from all three first.
    const std::string admin = unquote(c.params[6].value);
    if (!admin.empty())
        addEntry(list, admin, 1);
    for (const int p : { 7, 8 })
        namesFrom(list, unquote(c.params[p].value), ",", 0);
    dropLastComma(list);
    c.slots[4] = list;
}

// ---- presets ----

void sonyPresets(Command& c)
{
    auto fields = split(c.params[3].value, ",");
    std::string out;
    // Fields pair up as number and name: "1,Door,2,Gate" gives presets 1 Door and 2 Gate; an odd
    // last field is ignored, and an empty param 3 leaves slot 2 as it was.
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2)
        addNumbered(out, leadingNumber(fields[i]), fields[i + 1]);
    if (!c.params[3].value.empty())
        c.slots[2] = out;
}

void quotedPresets(Command& c, std::string_view open, char close, bool digitKey)
{
    const std::string_view body = c.bodyAreas[0];
    std::string out;
    int k = 0;
    std::size_t at = 0;
    while (true) {
        const auto start = body.find(open, at);
        if (start == std::string_view::npos)
            break;
        std::size_t from = start + open.size();
        // With digitKey the key is one character followed by '=', as in name_1="Door", so two
        // characters are skipped; a body too short or a missing '=' ends the search.
        if (digitKey) {
            if (from + 2 >= body.size() || body[from + 1] != '=')
                break;
            from += 2;
        }
        // A match not followed by the close character is skipped and the search resumes after it.
        if (from >= body.size() || body[from] != close) {
            at = from;
            continue;
        }
        const auto end = body.find(close, from + 1);
        if (end == std::string_view::npos)
            break;
        const auto name = body.substr(from + 1, end - from - 1);
        // Presets are numbered by the order found, not by the key; empty names are not counted, so
        // the next name takes their number.
        if (!name.empty())
            addNumbered(out, ++k, name);
        at = end + 1;
    }
    c.slots[2] = out;
}

void numberedPresets(Command& c, std::string_view prefix, std::string_view suffix, char end, int count)
{
    const std::string_view body = c.bodyAreas[0];
    // One name per number 1..count; a later entry for the same number replaces an earlier one, and
    // numbers never seen are still written with empty names.
    std::vector<std::string> names(static_cast<std::size_t>(count));
    for (std::size_t at = body.find(prefix); at != std::string_view::npos; at = body.find(prefix, at + 1)) {
        const int n = leadingNumber(body.substr(at + prefix.size()));
        const auto key = body.find(suffix, at + prefix.size());
        // For prefix Preset, suffix Name= and count 10, "Preset3Name=Gate\n" fills number 3 with
        // Gate, the name ending at the end character, CR, LF or the body's end; numbers outside
        // 1..count are ignored.
        if (n < 1 || n > count || key == std::string_view::npos)
            continue;
        const auto from = key + suffix.size();
        const auto stop = body.find_first_of(std::string { end, '\r', '\n' }, from);
        names[static_cast<std::size_t>(n - 1)]
            = std::string(body.substr(from, (stop == std::string_view::npos ? body.size() : stop) - from));
    }
    std::string out;
    for (int i = 0; i < count; ++i)
        addNumbered(out, i + 1, names[static_cast<std::size_t>(i)]);
    c.slots[2] = out;
}

std::string avtechPresetFrame(int command, int preset)
{
    // The checksum is the low byte of the sum of these six values, with the preset zero-based:
    // command 0x51 and preset 3 give 208 + 1 + 85 + 81 + 2 + 0 = 377, written as 79.
    const int bytes[] = { 0xD0, 0x01, 0x55, command, preset - 1, 0x00 };
    int sum = 0;
    for (int b : bytes)
        sum += b;
    char out[64];
    std::snprintf(out, sizeof out, " 07 D0 01 55 %02X %02X 00 %02X 01 23", command, preset - 1, sum & 0xFF);
    return out;
}

} // namespace

void presetComposeFixups(Command& c)
{
    auto& s = c.slots;
    auto& p = c.params;
    switch (c.brandId) {
    case 1:
        p[25].value = std::to_string(c.channel);
        break;
    case 4:
        // Only presets 1 to 8 make a frame; when slots 0 and 3 both hold one, slot 3's frame wins
        // because it is written last.
        if (const auto n = presetNumber(s[0]); n && *n >= 1 && *n <= 8)
            p[1].value = avtechPresetFrame(0x51, *n);
        if (const auto n = presetNumber(s[3]); n && *n >= 1 && *n <= 8)
            p[1].value = avtechPresetFrame(0x50, *n);
        break;
    case 6:
    case 30:
        if (!s[0].empty())
            p[1].value = s[0];
        if (!s[3].empty()) {
            const auto fields = split(s[3], ",");
            // Only the first two fields of slot 3 are kept, so "5,Door,extra" becomes "5,Door";
            // with fewer than two fields the slot is copied whole.
            p[0].value = fields.size() >= 2 ? fields[0] + "," + fields[1] : s[3];
        }
        if (const auto n = presetNumber(s[4]))
            p[2].value = std::to_string(*n);
        break;
    case 8:
        if (const auto n = presetNumber(s[0])) {
            const auto comma = s[0].find(',');
            // Param 34 gets number:name, with an empty name when slot 0 has no comma: "4,Gate"
            // gives 4:Gate and param 36 Preset4.
            p[34].value
                = std::to_string(*n) + ":" + (comma == std::string::npos ? "" : s[0].substr(comma + 1));
            p[36].value = "Preset" + std::to_string(*n);
        }
        if (const auto n = presetNumber(s[3]))
            p[33].value = "Point" + std::to_string(*n);
        if (const auto n = presetNumber(s[4]))
            p[35].value = std::to_string(*n);
        break;
    case 9:
        if (const auto n = presetNumber(s[0]))
            p[1].value = pelcoHex(pelcoFrame(PelcoOp::SetPreset, *n));
        if (const auto n = presetNumber(s[3]))
            p[2].value = pelcoHex(pelcoFrame(PelcoOp::GotoPreset, *n));
        if (const auto n = presetNumber(s[4]))
            p[3].value = pelcoHex(pelcoFrame(PelcoOp::ClearPreset, *n));
        break;
    case 24:
    case 42:
        if (const auto n = presetNumber(s[0])) {
            // The preset goes zero-based, with 0 kept at 0; slot 0 takes precedence, and slot 4 is
            // read only when slot 0 holds no number.
            p[2].value = p[4].value = std::to_string(std::max(0, *n - 1));
        } else if (const auto m = presetNumber(s[4])) {
            p[5].value = std::to_string(std::max(0, *m - 1));
        }
        break;
    case 26:
        p[2].delayMs = p[3].delayMs = 1000;
        break;
    default:
        break;
    }
}

void presetParseFixups(Command& c)
{
    switch (c.brandId) {
    case 6:
    case 30:
        sonyPresets(c);
        break;
    case 11: {
        // Starts from slot 2's current text and appends the comma-separated names after the first
        // '=' in param 0, numbered from 1; without '=' slot 2 is untouched.
        const auto eq = c.params[0].value.find('=');
        if (eq == std::string::npos)
            break;
        std::string out = c.slots[2];
        int k = 0;
        for (const auto& n : split(std::string_view(c.params[0].value).substr(eq + 1), ","))
            addNumbered(out, ++k, n);
        c.slots[2] = out;
        break;
    }
    case 15:
        quotedPresets(c, "name=", '\'', false);
        break;
    case 18:
    case 33: {
        std::string out;
        // Params 5 to 24 become presets 1 to 20, each passed through cutAt with '~'.
        for (int i = 5; i <= 24; ++i)
            addNumbered(out, i - 4, cutAt(c.params[i].value, "~"));
        c.slots[2] = out;
        break;
    }
    case 21:
        quotedPresets(c, "name_", '"', true);
        break;
    case 24:
    case 42:
        numberedPresets(c, "PresetPos.P", ".Pos=", ':', 8);
        break;
    case 26:
        numberedPresets(c, "Preset", "Name=", '\n', 10);
        break;
    default:
        break;
    }
}

void accountComposeFixups(Command& c)
{
    auto& s = c.slots;
    auto& p = c.params;
    switch (c.brandId) {
    case 1:
        if (const auto a = account(s[3]); a && a->first.starts_with("kovel"))
            p[6].value = a->second;
        break;
    case 6:
    case 30:
        // The login is sent as base64 of name:password, and param 2 always takes slot 2, even when
        // slot 3 holds no account.
        if (const auto a = account(s[3]))
            p[0].value = base64Encode(a->first + ":" + a->second);
        p[2].value = s[2];
        break;
    case 8:
        if (const auto a = account(s[0])) {
            // An account in slot 0 takes precedence over one in slot 3; the two differ only in the
            // role written to param 5.
            p[3].value = a->first, p[4].value = a->second, p[5].value = "USER-PTZ";
        } else if (const auto b = account(s[3])) {
            p[3].value = b->first, p[4].value = b->second, p[5].value = "ADMIN";
        }
        break;
    case 10: {
        // Slot 0 is preferred and its rights string lacks config; when the encoded password
        // exceeds 256 characters no param is written.
        const bool user = account(s[0]).has_value();
        if (const auto a = user ? account(s[0]) : account(s[3])) {
            const std::string encoded = base64Encode(a->second);
            if (encoded.size() > 256)
                break;
            p[1].value = a->first;
            p[2].value = encoded;
            p[3].value = user ? "video,ptz,outputs" : "video,config,ptz,outputs";
        }
        break;
    }
    case 11:
        if (const auto a = account(s[0])) {
            p[4].value = a->first, p[5].value = base64Encode(a->second);
        } else if (const auto b = account(s[3])) {
            p[0].value = b->first, p[1].value = base64Encode(b->second);
        }
        break;
    case 35:
        if (const auto a = account(s[0]); a && !a->first.starts_with("admin"))
            p[0].value = a->first + ":" + a->second + ":2";
        break;
    case 48:
        // Both slots are read in turn, so an account in slot 3 overwrites the one from slot 0.
        for (const int slot : { 0, 3 })
            if (const auto a = account(s[slot]))
                p[1].value = p[4].value = base64Encode(a->second);
        break;
    default:
        break;
    }
}

void accountParseFixups(Command& c)
{
    switch (c.brandId) {
    case 1:
        kdtAccounts(c);
        break;
    case 2:
        // Case 2 and cases 18/33 share one parser and differ only in the line ending they expect.
        axisAccounts(c, "\r\n");
        break;
    case 18:
    case 33:
        axisAccounts(c, "\n");
        break;
    case 4:
        avtechAccounts(c);
        break;
    case 6:
    case 30:
        sonyAccounts(c);
        break;
    case 7:
        pssAccounts(c);
        break;
    case 8:
        huntAccounts(c);
        break;
    case 10:
        etrovisionAccounts(c);
        break;
    case 11:
        rapidMaxAccounts(c);
        break;
    case 13:
        canonAccounts(c);
        break;
    case 14:
        gemtekAccounts(c);
        break;
    case 15:
        vivotekAccounts(c);
        break;
    case 16: {
        std::string list = "root:1,";
        // Names start after the body's first five characters, one per line; a body of five
        // characters or fewer gives root alone.
        if (c.bodyAreas[0].size() > 5)
            namesFrom(list, std::string_view(c.bodyAreas[0]).substr(5), "\n", 0);
        c.slots[4] = list;
        break;
    }
    case 17: {
        std::string list = "root:1,";
        // Params 0 to 2 each skip their first five characters and hold comma lists; names from
        // param 0 get flag 1, the rest flag 0.
        for (int p = 0; p < 3; ++p)
            if (c.params[p].value.size() > 5)
                namesFrom(list, std::string_view(c.params[p].value).substr(5), ",", p == 0 ? 1 : 0);
        c.slots[4] = list;
        break;
    }
    case 35:
        nadatelAccounts(c);
        break;
    case 36:
        trendnetAccounts(c);
        break;
    default:
        break;
    }
}

void otherParseFixups(Command& c)
{
    if (c.brandId == 35 && c.group == 5) {
        const auto& v = c.params[0].value;
        const auto blank = v.find(' ');
        // Param 0 is split at its first blank, so "a b c" gives slot 0 a and slot 1 "b c"; with no
        // blank slot 0 gets it whole and slot 1 is empty.
        c.slots[0] = v.substr(0, blank);
        c.slots[1] = blank == std::string::npos ? std::string() : v.substr(blank + 1);
        return;
    }
    if (c.brandId != 20 || c.group != 10)
        return;
    // "name=word #x a, b, c": the word and the items joined by commas.
    auto read = [](const std::string& entry, std::string& word, std::string& items) {
        const auto eq = entry.find('=');
        const auto hash = entry.find('#', eq == std::string::npos ? 0 : eq);
        // Any missing part, or no ", " after '#', sets both outputs to "left".
        if (entry.empty() || eq == std::string::npos || hash == std::string::npos || hash + 2 > entry.size()
            || entry.find(", ", hash) == std::string::npos) {
            word = items = "left";
            return;
        }
        // "name=pan #x a, b, c" gives word pan, trailing blanks trimmed, and items a,b,c: the two
        // characters from '#' are skipped and ", " becomes ",".
        word = entry.substr(eq + 1, hash - eq - 1);
        while (!word.empty() && word.back() == ' ')
            word.pop_back();
        std::string rest = entry.substr(hash + 2);
        rest.erase(0, rest.find_first_not_of(' '));
        items = join(split(rest, ", "), ",");
    };
    read(c.params[0].value, c.slots[1], c.slots[0]);
    read(c.params[1].value, c.slots[3], c.slots[2]);
    // When param 1's word holds a blank, its first part moves to slot 5, the rest stays in slot 3,
    // and slot 4 gets a copy of slot 2's items.
    if (const auto blank = c.slots[3].find(' '); blank != std::string::npos) {
        const std::string first = c.slots[3].substr(0, blank);
        c.slots[4] = c.slots[2];
        c.slots[3] = c.slots[3].substr(blank + 1);
        c.slots[5] = first;
    }
}

} // namespace kernel::cgi
