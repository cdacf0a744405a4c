#pragma once
// The two-list selection dialog without its widgets: the candidates on the left, the
// chosen recorders or patterns on the right in their order, the enabled buttons, and the
// result text. The widget draws this state and forwards the user's actions to it.
#include <QString>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace common::dialogs {

// What the dialog reads of a recorder slot of the working server table.
struct RecorderSlot {
    int16_t iKDT_Num = 0; // recorder number 1 to 16
    QString sKDT_Name;
    QString sKDT_IP; // empty for a free slot
    int16_t iKDT_Maxchannel = 0;
    std::vector<QString> sSub_CH_IP; // channel addresses; empty for no channel
};

// What the dialog reads of a saved pattern.
struct PatternEntry {
    int16_t iID = 0;
    QString sName;
    int16_t iSplit = 0;
    QString sOwner;
};

struct SelectKDTInfo {
    RecorderSlot kdt;
    int16_t iOrder = 0;
};

struct SelectPatternInfo {
    PatternEntry pattern;
    int16_t iOrder = 0;
};

enum ListMode : int16_t { ModeRecorders = 0, ModePatterns = 1, ModeWallPatterns = 2 };
enum ListSide { TotalList = 0, SelectedList = 1 };

// One row of either list: ID, the middle column (channels or split) and the name.
struct ListRow {
    int id = 0;
    int middle = 0;
    QString name;
    bool operator==(const ListRow&) const = default;
};

struct ListSelectState {
    static constexpr int kMaxChannels = 64;
    static constexpr int kWallSplitLimit = 9;

    int16_t iMode = ModeRecorders;
    bool bSortByID = false;
    std::vector<RecorderSlot> KDTEditList; // the slots recorder mode reads
    std::vector<SelectKDTInfo> SelectKDTList; // ordered by iOrder 0 .. n-1
    std::vector<PatternEntry> PatternSource;
    std::vector<SelectPatternInfo> SelectPatternList;
    QString loginUser;

    bool okEnabled = false;
    bool cancelEnabled = true;
    bool addEnabled = false;
    bool removeEnabled = false;
    bool downEnabled = false;
    bool upEnabled = false;

    std::vector<ListRow> rows[2]; // what each list shows
    std::set<int> selection[2]; // selected row positions (from 0) of each list
    std::optional<ListSide> focus; // the list that gets the focus after an action
};

bool isRecorderMode(const ListSelectState& s);

// Recorder mode from a list of recorder numbers separated by ","; an item that is not a
// number ends the preparation there and is returned as the error's text.
std::optional<QString> prepareRecorders(ListSelectState& s, int16_t iMode, const QString& sNVRList,
    bool bSortByID, std::span<const RecorderSlot> kdtEditList);
// Pattern mode 1 or 2 from a list of pattern names separated by ",": only the login
// user's patterns count.
void preparePatterns(ListSelectState& s, int16_t iMode, std::span<const PatternEntry> patternList,
    const QString& sPatternList, bool bSortByID, const QString& loginUser);

// The channels of a recorder number: set channel addresses below its channel count, over
// every slot that carries the number.
int channelCount(const ListSelectState& s, int recorderNumber);

// Rebuilds both lists from the selected entries; selections are dropped.
void fillLists(ListSelectState& s);
// Activation: both lists rebuilt, nothing selected; the buttons keep their states.
void activate(ListSelectState& s);

// A click or release over a list with the given rows selected: the arrow states follow
// and the other list's selection is cleared.
void listClicked(ListSelectState& s, ListSide side, std::set<int> selectedRows);
// A column heading click: both selections cleared, every arrow disabled.
void columnClicked(ListSelectState& s);

void addSelected(ListSelectState& s);
void removeSelected(ListSelectState& s);
void moveSelected(ListSelectState& s, bool down);

// The text the dialog writes to ListSelectResult on OK.
QString resultText(const ListSelectState& s);

enum class OkOutcome { Refused, Close };
// OK: a selected list of exactly one row is refused (text 562), otherwise the dialog closes
// with resultText.
OkOutcome pressOk(ListSelectState& s);
void pressCancel(ListSelectState& s);

enum class CloseOutcome { AskToSave, Cancel, AlreadyClosing };
CloseOutcome closeRequested(const ListSelectState& s);

} // namespace common::dialogs
