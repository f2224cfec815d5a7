/*
 * Checks a notifier that compares its owner's property read-outs with the values it last
 * remembered, and emits the NOTIFY signal of each read-out that changed. Derived derives every
 * property from one integer, so one setSource call can change several at once. Its constructor has
 * the notifier remember the starting state, and each setSource then calls notify. Spies attaches a
 * QSignalSpy to each signal after construction, so every count starts from zero.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <QSignalSpy>

#include "base/PropertyChangeNotifier.h"

using namespace lumerant;

namespace {

// Read-outs derived from one source value, as the view-models derive theirs from a store.
class Derived final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int value READ value NOTIFY valueChanged)
    Q_PROPERTY(bool positive READ positive NOTIFY positiveChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QString label READ text NOTIFY textChanged)
    Q_PROPERTY(int fixed READ value CONSTANT)
    Q_PROPERTY(int own READ value NOTIFY ownChanged)

public:
    Derived()
        : m_notifier(*this, {"ownChanged"})
    {
        // m_source is declared before m_notifier and so is already 0 here, so the snapshot holds
        // value 0, positive false and text "0".
        m_notifier.remember();
    }

    int value() const { return m_source; }
    bool positive() const { return m_source > 0; }
    QString text() const { return QString::number(m_source); }

    void setSource(int source)
    {
        m_source = source;
        // The source is stored before notify, so the comparison reads the new value.
        m_notifier.notify();
    }

Q_SIGNALS:
    void valueChanged();
    void positiveChanged();
    void textChanged();
    void ownChanged();

private:
    int m_source = 0;
    PropertyChangeNotifier m_notifier;
};

struct Spies
{
    explicit Spies(Derived &d)
        : value(&d, &Derived::valueChanged)
        , positive(&d, &Derived::positiveChanged)
        , text(&d, &Derived::textChanged)
        , own(&d, &Derived::ownChanged)
    {
    }
    QSignalSpy value;
    QSignalSpy positive;
    QSignalSpy text;
    QSignalSpy own;
};

} // namespace

TEST(PropertyChangeNotifier, EmitsOnlyTheSignalsOfChangedReadOutsEachOnce)
{
    Derived derived;
    Spies spies(derived);

    // Setting the starting value again changes no read-out, so no signal goes out.
    derived.setSource(0);
    EXPECT_EQ(spies.value.count(), 0);
    EXPECT_EQ(spies.positive.count(), 0);
    EXPECT_EQ(spies.text.count(), 0);

    derived.setSource(5);
    EXPECT_EQ(spies.value.count(), 1);
    EXPECT_EQ(spies.positive.count(), 1);
    EXPECT_EQ(spies.text.count(), 1) << "two properties share the signal: it goes out once";
    EXPECT_EQ(spies.own.count(), 0) << "the owner announces that one itself";

    // Still positive: only the value and its text change.
    derived.setSource(7);
    EXPECT_EQ(spies.value.count(), 2);
    EXPECT_EQ(spies.positive.count(), 1);
    EXPECT_EQ(spies.text.count(), 2);
}

TEST(PropertyChangeNotifier, AHandlerSeesTheNewStateAsAlreadyTold)
{
    Derived derived;
    int nested = 0;
    QObject::connect(&derived, &Derived::valueChanged, &derived, [&] {
        if (++nested == 1)
            derived.setSource(derived.value()); // no change: must not emit again
    });
    // Setting 3 emits valueChanged once. The handler sets the same value again inside that
    // emission, and nested stays 1 only if the notifier already counts 3 as told while its
    // handlers run.
    derived.setSource(3);
    EXPECT_EQ(nested, 1);
}

#include "PropertyChangeNotifierTest.moc"
