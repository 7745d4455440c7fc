#pragma once

#include "xml/DDXMLWrapperPool.h"

#include <new>

// Wrappers with their reference counts (through std::allocate_shared) and the lists navigation
// returns come from the pool; anything larger comes from operator new.
template<typename T>
class DDXMLWrapperAllocator {
public:
    using value_type = T;

    DDXMLWrapperAllocator() = default;
    template<typename U>
    DDXMLWrapperAllocator(const DDXMLWrapperAllocator<U>&) noexcept { }

    T* allocate(size_t count)
    {
        if (fitsBlock(count))
            return static_cast<T*>(DDXMLWrapperPool::allocate(count * sizeof(T)));
        return static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t(alignof(T))));
    }

    void deallocate(T* pointer, size_t count) noexcept
    {
        if (fitsBlock(count))
            DDXMLWrapperPool::deallocate(pointer, count * sizeof(T));
        else
            ::operator delete(pointer, std::align_val_t(alignof(T)));
    }

    template<typename U>
    bool operator==(const DDXMLWrapperAllocator<U>&) const noexcept { return true; }

private:
    static bool fitsBlock(size_t count)
    {
        return DDXMLWrapperPool::fits(count * sizeof(T)) && alignof(T) <= alignof(std::max_align_t);
    }
};
