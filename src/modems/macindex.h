// Places of modems by the 48-bit value of their MAC, in one flat table of open addressing. A look-up
// is one probe into memory in the common case, and the slot a key will take can be asked for ahead
// (Prefetch), so that a pass over a poll of a hundred thousand modems waits for no look-up.
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <memory>

class MacIndex
{
public:
    MacIndex() = default;
    MacIndex(const MacIndex &) = delete;
    MacIndex &operator=(const MacIndex &) = delete;

    int size() const { return m_count; }
    // The place of a key; -1 when there is none.
    int Find(quint64 key) const
    {
        if (m_count == 0)
            return -1;
        for (std::size_t i = Home(key);; i = (i + 1) & m_mask) {
            if (m_slots[i].key == key)
                return m_slots[i].place;
            if (m_slots[i].key == kEmpty)
                return -1;
        }
    }
    // Sets the place of a key, added when it was not there.
    void Insert(quint64 key, int place)
    {
        if (2 * std::size_t(m_count + 1) > Capacity())
            Rehash(std::max<std::size_t>(64, 2 * Capacity()));
        std::size_t i = Home(key);
        for (; m_slots[i].key != kEmpty; i = (i + 1) & m_mask) {
            if (m_slots[i].key == key) {
                m_slots[i].place = place;
                return;
            }
        }
        m_slots[i] = {key, place};
        ++m_count;
    }
    void Remove(quint64 key)
    {
        if (m_count == 0)
            return;
        std::size_t i = Home(key);
        for (; m_slots[i].key != key; i = (i + 1) & m_mask)
            if (m_slots[i].key == kEmpty)
                return;
        // The keys after it in its run move back into the hole when their home lets them, so that
        // every key stays reachable from its home without marks of removed keys.
        for (std::size_t j = (i + 1) & m_mask; m_slots[j].key != kEmpty; j = (j + 1) & m_mask) {
            const std::size_t home = Home(m_slots[j].key);
            // Moves unless its home lies cyclically in (i, j].
            if (((j - home) & m_mask) >= ((j - i) & m_mask)) {
                m_slots[i] = m_slots[j];
                i = j;
            }
        }
        m_slots[i].key = kEmpty;
        --m_count;
    }
    // Room for n keys without growing.
    void Reserve(int n)
    {
        std::size_t capacity = 64;
        while (capacity < 2 * std::size_t(n))
            capacity *= 2;
        if (capacity > Capacity())
            Rehash(capacity);
    }
    void Clear()
    {
        m_slots.reset();
        m_mask = 0;
        m_bits = 0;
        m_count = 0;
    }
    void Prefetch(quint64 key) const
    {
        if (m_slots)
            __builtin_prefetch(&m_slots[Home(key)]);
    }
    // Calls f(place) for every key, to renumber the places.
    template <typename F>
    void ForEachPlace(F f)
    {
        for (std::size_t i = 0; i < Capacity(); ++i)
            if (m_slots[i].key != kEmpty)
                f(m_slots[i].place);
    }

private:
    // No MAC has 64 bits set.
    static constexpr quint64 kEmpty = ~quint64(0);
    struct Slot
    {
        quint64 key;
        int place;
    };

    std::size_t Capacity() const { return m_slots ? m_mask + 1 : 0; }
    std::size_t Home(quint64 key) const
    {
        // Fibonacci hashing: the MACs of one maker differ in their last bytes only.
        return std::size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - m_bits));
    }
    void Rehash(std::size_t capacity)
    {
        const std::size_t oldCapacity = Capacity();
        std::unique_ptr<Slot[]> old = std::move(m_slots);
        m_slots.reset(new Slot[capacity]);
        for (std::size_t i = 0; i < capacity; ++i)
            m_slots[i].key = kEmpty;
        m_mask = capacity - 1;
        m_bits = 0;
        while ((std::size_t(1) << m_bits) < capacity)
            ++m_bits;
        m_count = 0;
        for (std::size_t i = 0; i < oldCapacity; ++i)
            if (old[i].key != kEmpty)
                Insert(old[i].key, old[i].place);
    }

    std::unique_ptr<Slot[]> m_slots;
    std::size_t m_mask = 0;
    int m_bits = 0;
    int m_count = 0;
};
