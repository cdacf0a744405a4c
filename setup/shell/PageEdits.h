#pragma once
// A page whose OK may hold edits it has not applied. When such a page is left through the
// menu with OK enabled, the main window asks text 514: Yes applies the page as its OK does,
// No drops the edits. A page takes part by deriving from this besides its widget class.
namespace setup::shell {

class PageEdits {
public:
    virtual ~PageEdits() = default;
    virtual bool okEnabled() const = 0;
    virtual void applyEdits() = 0;
    virtual void dropEdits() { } // most pages keep unapplied edits in their controls
};

} // namespace setup::shell
