#pragma once
// A doubly linked list threaded through links embedded in the records, so records
// that live in fixed tables move between free, used and waiting lists without
// allocating.
#include <cstddef>

namespace kernel::media {

struct ListLink {
    ListLink* prev = nullptr;
    ListLink* next = nullptr;
    void* self = nullptr; // the record that holds this link, set on insertion
    bool linked() const { return prev != nullptr; }
};

// T holds a ListLink member M; a record is on at most one list through M.
template <class T, ListLink T::*M>
class IntrusiveList {
public:
    IntrusiveList() { head_.prev = head_.next = &head_; }
    IntrusiveList(const IntrusiveList&) = delete;
    IntrusiveList& operator=(const IntrusiveList&) = delete;

    bool empty() const { return head_.next == &head_; }
    std::size_t size() const { return count_; }

    T* front() const { return empty() ? nullptr : owner(head_.next); }
    T* back() const { return empty() ? nullptr : owner(head_.prev); }
    T* nextOf(T* item) const
    {
        ListLink* n = (item->*M).next;
        return n == &head_ ? nullptr : owner(n);
    }

    void pushBack(T* item) { insertBefore(&head_, link(item)); }
    void pushFront(T* item) { insertBefore(head_.next, link(item)); }
    T* popFront()
    {
        T* item = front();
        if (item)
            remove(item);
        return item;
    }
    void remove(T* item)
    {
        ListLink& l = item->*M;
        l.prev->next = l.next;
        l.next->prev = l.prev;
        l.prev = l.next = nullptr;
        --count_;
    }
    bool contains(const T* item) const
    {
        for (ListLink* l = head_.next; l != &head_; l = l->next)
            if (l == &(item->*M))
                return true;
        return false;
    }
    void clear()
    {
        while (!empty())
            popFront();
    }

private:
    static T* owner(ListLink* link) { return static_cast<T*>(link->self); }
    static ListLink* link(T* item)
    {
        ListLink* l = &(item->*M);
        l->self = item;
        return l;
    }
    void insertBefore(ListLink* pos, ListLink* l)
    {
        l->prev = pos->prev;
        l->next = pos;
        pos->prev->next = l;
        pos->prev = l;
        ++count_;
    }

    mutable ListLink head_;
    std::size_t count_ = 0;
};

} // namespace kernel::media
