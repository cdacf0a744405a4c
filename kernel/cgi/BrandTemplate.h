#pragma once
// One brand's loaded templates: the main template (forms, codes, maps, groups, parse
// forms, init messages, resolution list), the action template and the model-transfer
// template. Texts are read as whitespace-separated tokens; the format is in
// resources/cgi/README.md.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kernel::cgi {

inline constexpr int kNoForm = 255;

struct CgiParamDef {
    std::string friendlyName;
    int getForm = kNoForm;
    int setForm = kNoForm;
    int groupCode = kNoForm;
    std::string name;
    int valueMap = 1;
    int parseGetForm = kNoForm;
    int parseSetForm = kNoForm;
    int matchForm = 0;
    int setDelayMs = 1;
};

struct CgiGroupDef {
    std::string name;
    int number = 0;
    std::vector<CgiParamDef> params;
};

struct CgiValueMap {
    int id = 0;
    std::vector<std::string> texts;
};
struct CgiValueRange {
    int id = 0;
    std::vector<int32_t> numbers;
};
struct CgiStringMap {
    int id = 0;
    std::vector<std::pair<std::string, std::string>> pairs;
};

enum CgiActionType : int {
    kActAdd = 1,
    kActMulti = 2,
    kActFix = 3,
    kActCopy = 4,
    kActCombine = 5,
    kActParse = 6,
    kActRemove = 7,
    kActParseCopy = 8,
    kActStrcat = 9,
    kActReplace = 10,
    kActHexToLong = 11,
    kActLongToHex = 12,
};

struct CgiAction {
    int id = 0;
    int type = 0;
    std::string command;
    int param = 0;
};
struct CgiCondition {
    int id = 0;
    std::string text;
    int actionId = 0;
};
struct CgiQueryCondition {
    std::string text;
    std::vector<int> indexes;
};
struct CgiRange {
    int param = 0;
    int32_t start = 0;
    int32_t end = 0;
    int32_t step = 1;
};

struct CgiActionGroup {
    int number = 0;
    std::vector<CgiAction> actions;
    std::vector<CgiCondition> conditions;
    std::vector<int> getList;
    std::vector<int> setList;
    bool query = false;
    std::vector<CgiQueryCondition> queryConditions;
    std::vector<uint8_t> baseCapabilities;
    std::vector<CgiRange> ranges;
};

enum CgiTransferType : int {
    kTransferGetValue = 1,
    kTransferSetValue = 2,
    kTransferGetCap = 3,
    kTransferGetRange = 4
};

struct CgiModelItem {
    int id = 0;
    int type = 0;
    std::string condition;
    int param = 0;
    std::string value;
};
struct CgiModel {
    std::string name;
    std::vector<CgiModelItem> items;
};
struct CgiModelGroup {
    int number = 0;
    int modelIndex = 0;
    std::vector<CgiModel> models;
};
struct CgiCapabilityModel {
    std::string name;
    std::string capability;
};

struct CgiBrandTemplate {
    std::string name;
    int id = 0;
    std::vector<std::string> forms;
    std::vector<std::string> groupCodes;
    std::vector<CgiValueMap> valueMaps;
    std::vector<CgiValueRange> valueRanges;
    std::vector<CgiStringMap> stringMaps;
    std::vector<std::string> parseForms;
    std::vector<std::string> matchForms;
    std::vector<CgiGroupDef> groups;
    std::vector<CgiActionGroup> actionGroups;
    std::vector<CgiModelGroup> modelGroups;
    std::vector<CgiCapabilityModel> capabilityModels;
    std::vector<std::string> initMessages;
    std::string resolutionList;

    const CgiGroupDef* findGroupDef(int number) const;
    const CgiActionGroup* findActionGroup(int number) const;
    const CgiModelGroup* findModelGroup(int number) const;
    const CgiValueMap* valueMap(int code) const; // 100-199
    const CgiValueRange* valueRange(int code) const; // 200-254
    const CgiStringMap* stringMap(int code) const; // 300-399
};

// Why a text was refused: the section that was being read and what was wrong.
struct TemplateError {
    std::string section;
    std::string reason;
};

// Each reader fills its share of the record, or reports the first fault: a text that ends
// early, a count beyond the format's limits or an entry longer than its field. A refused
// text leaves the record unusable.
std::optional<TemplateError> loadMainTemplate(std::string_view text, CgiBrandTemplate& out);
std::optional<TemplateError> loadActionTemplate(std::string_view text, CgiBrandTemplate& out);
std::optional<TemplateError> loadModelTemplate(std::string_view text, CgiBrandTemplate& out);

// Reads a number as the C library's string-to-integer does: leading blanks, a sign and
// the digits that follow; 0 when there are none.
int32_t leadingNumber(std::string_view text);

} // namespace kernel::cgi
