#pragma once
// A doubly linked list whose links live inside the records, so putting a pooled
// record on a list never allocates. A record type derives from ListNode<T, Tag> once
// per list it can be on (Tag tells the lists apart); a node is on at most one list of
// a given Tag at a time. The list does not own its records.
#include <cstddef>

namespace kernel::base {

template <class T, class Tag = void> class IntrusiveList;

template <class T, class Tag = void> class ListNode {
public:
    ListNode() = default;
    // Copying a record never copies its links.
    ListNode(const ListNode&) { }
    ListNode& operator=(const ListNode&) { return *this; }

    bool linked() const { return next_ != nullptr; }

private:
    friend class IntrusiveList<T, Tag>;
    ListNode* prev_ = nullptr;
    ListNode* next_ = nullptr;
    IntrusiveList<T, Tag>* owner_ = nullptr; // the list this node is on, so no list unlinks another's node
};

template <class T, class Tag> class IntrusiveList {
    using Node = ListNode<T, Tag>;

public:
    IntrusiveList() { head_.prev_ = head_.next_ = &head_; }
    IntrusiveList(const IntrusiveList&) = delete;
    IntrusiveList& operator=(const IntrusiveList&) = delete;
    ~IntrusiveList() { clear(); }

    bool empty() const { return head_.next_ == &head_; }
    std::size_t size() const { return size_; }

    T* front() const { return empty() ? nullptr : toRecord(head_.next_); }
    T* back() const { return empty() ? nullptr : toRecord(head_.prev_); }

    // The record after `record` on this list; nullptr at the end or when `record` is not
    // linked. Taking it before unlinking `record` lets a walk unlink as it goes.
    T* nextOf(const T& record) const
    {
        const Node* n = static_cast<const Node*>(&record);
        return n->next_ == &head_ ? nullptr : toRecord(n->next_);
    }

    void pushBack(T& record) { insertBefore(&head_, node(record)); }
    void pushFront(T& record) { insertBefore(head_.next_, node(record)); }

    // Unlinks a record from this list; false when it is not on this list.
    bool erase(T& record)
    {
        Node* n = node(record);
        if (!n->linked() || n->owner_ != this)
            return false;
        n->prev_->next_ = n->next_;
        n->next_->prev_ = n->prev_;
        n->prev_ = n->next_ = nullptr;
        n->owner_ = nullptr;
        --size_;
        return true;
    }

    T* popFront()
    {
        T* r = front();
        if (r)
            erase(*r);
        return r;
    }

    void clear()
    {
        while (popFront()) { }
    }

    bool contains(const T& record) const
    {
        for (const Node* n = head_.next_; n != &head_; n = n->next_)
            if (n == static_cast<const Node*>(&record))
                return true;
        return false;
    }

    // Calls f(T&) for each record in order; f may not unlink records.
    template <class F> void forEach(F&& f) const
    {
        for (Node* n = head_.next_; n != &head_; n = n->next_)
            f(*toRecord(n));
    }

    // The first record for which pred(T&) holds, or nullptr.
    template <class P> T* findIf(P&& pred) const
    {
        for (Node* n = head_.next_; n != &head_; n = n->next_)
            if (pred(*toRecord(n)))
                return toRecord(n);
        return nullptr;
    }

private:
    static Node* node(T& record) { return static_cast<Node*>(&record); }
    static T* toRecord(Node* n) { return static_cast<T*>(n); }

    void insertBefore(Node* pos, Node* n)
    {
        if (n->linked())
            n->owner_->erase(*toRecord(n)); // moves it off whichever list holds it
        n->owner_ = this;
        n->next_ = pos;
        n->prev_ = pos->prev_;
        pos->prev_->next_ = n;
        pos->prev_ = n;
        ++size_;
    }

    mutable Node head_;
    std::size_t size_ = 0;
};

} // namespace kernel::base
