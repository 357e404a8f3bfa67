// A chassis tree for the operations' sequences without a widget: items in tree order (root,
// chassis, CTVs with their cards), each with its object, its CTV for a card, and its row texts.
#pragma once

#include "operations/treewalk.h"
#include "device/ctvobj.h"
#include "device/lqbobject.h"

#include <QList>
#include <QStringList>
#include <memory>
#include <ostream>

// Readable failures of string comparisons.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']'; }

template <class Base>
class FakeWalk : public Base
{
public:
    struct Item
    {
        QObject *data = nullptr;
        CCtvObject *parent = nullptr;
        QStringList texts = QStringList(6);
    };

    // A CTV (master or not) and its cards, by slot; the CTV owns them.
    template <class Device = CCtvObject>
    Device *addDevice(const QString &name, bool master, const QStringList &slotNames = {})
    {
        if (items.isEmpty())
            items.append(Item{}); // "Cable Networks"
        auto device = std::make_unique<Device>();
        device->SetName(name);
        if (master)
            device->SetMasterCardType(QStringLiteral("masterCableTovrinhubline"));
        items.append(Item{device.get(), nullptr});
        for (const QString &slot : slotNames) {
            auto *card = new CLQBObject(slot, QStringLiteral("2.1 1.0 revB"), device.get());
            device->GetLqbList().append(card);
            items.append(Item{card, device.get()});
        }
        Device *raw = device.get();
        owned.push_back(std::move(device));
        return raw;
    }
    CLQBObject *card(CCtvObject *device, const QString &slot) { return device->FindLqb(slot); }
    Item *itemOf(const QObject *object)
    {
        for (Item &item : items)
            if (item.data == object)
                return &item;
        return nullptr;
    }
    QString text(const QObject *object, int column) { return itemOf(object)->texts.value(column); }

    bool FindFirstItem(const CTreeWalk::Qualifies &q) override { return find(0, q); }
    bool FindNextItem(const CTreeWalk::Qualifies &q) override { return find(current + 1, q); }
    QObject *CurrentData() const override { return current >= 0 ? items[current].data : nullptr; }
    CCtvObject *CurrentParentDevice() const override { return current >= 0 ? items[current].parent : nullptr; }
    void SetCurrentText(int column, const QString &text) override
    {
        if (current >= 0)
            items[current].texts[column] = text;
    }

    QList<Item> items;
    int current = -1;
    std::vector<std::unique_ptr<CCtvObject>> owned;

private:
    bool find(int from, const CTreeWalk::Qualifies &q)
    {
        for (int i = from; i < items.size(); ++i) {
            if (items[i].data && q(items[i].data)) {
                current = i;
                return true;
            }
        }
        current = -1;
        return false;
    }
};
