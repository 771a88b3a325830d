/*
 * Checks ActionsList as a container that owns Action pointers: assignment must replace the old
 * content with new Action objects, a self-assignment must keep the very same objects, and truncate
 * must drop trailing actions whichever way they entered the list. The JSON text from toJSONString
 * serves as a deep comparison of two lists' contents, since it spells out every field of every
 * action. The clamping of DelayAction and the bound order of RandomAction are checked separately,
 * on single actions.
 */
#include "TolviTest.h"

#include "ActionsList.h"
#include "DelayAction.h"
#include "KeyAction.h"
#include "RandomAction.h"
#include "StringAction.h"

#include <string>

// The program a contest step types: a value that the contest view hands to
// the simulator's thread by copy, so a copy must share nothing with its
// source.
class TestActionsList : public QObject
{
    Q_OBJECT

private slots:
    void delayIsCapped_data();
    void delayIsCapped();
    void randomBoundsKeptInOrder();
    void assignmentReplacesWithDeepCopy();
    void copyIsDeep();
    void selfAssignmentKeepsTheList();
    void truncateMixedOwnership();
    void json();
};

namespace {

// Gives a list old content (keys OLD0, OLD1, ...) that an assignment must discard.
void fill(ActionsList &list, int count)
{
    for (int i = 0; i < count; ++i)
        list.add(new KeyAction("OLD" + std::to_string(i), false, false, false));
}

// One text, one pause and one random action; their serialised form is ThreeActionsJson.
ActionsList threeActions()
{
    ActionsList list;
    list.add(new StringAction("é\"x", true, false, true));
    list.add(new DelayAction(300));
    list.add(new RandomAction(1, 6));
    return list;
}

// Every value is written as a JSON string, numbers and booleans alike.
const char *const ThreeActionsJson =
    "{\"actions\": [{\"type\":\"string\",\"string\":\"é\"x\",\"is_shift_pressed\":\"true\","
    "\"is_alt_pressed\":\"false\",\"is_control_pressed\":\"true\"},"
    "{\"type\":\"delay\",\"delay\":\"300\"},"
    "{\"type\":\"random\",\"min\":\"1\",\"max\":\"6\"}]}";

} // namespace

void TestActionsList::delayIsCapped_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("expected");

    // Delays above 2500 ms are clamped to 2500; any delay up to the cap is kept.
    QTest::newRow("above the cap") << 10000 << 2500;
    QTest::newRow("at the cap") << 2500 << 2500;
    QTest::newRow("one millisecond") << 1 << 1;
}

void TestActionsList::delayIsCapped()
{
    QFETCH(int, delay);
    QFETCH(int, expected);

    const DelayAction action(delay);
    QCOMPARE(action.getType(), int(Action::Delay));
    QCOMPARE(action.getDelay(), expected);
}

void TestActionsList::randomBoundsKeptInOrder()
{
    // A minimum above the maximum is stored as given, not swapped.
    const RandomAction action(9, 2);
    QCOMPARE(action.getMin(), 9);
    QCOMPARE(action.getMax(), 2);
}

void TestActionsList::assignmentReplacesWithDeepCopy()
{
    ActionsList source = threeActions();
    ActionsList target;
    fill(target, 5);

    // The size of 3 shows that assignment replaced the five old actions instead of appending to
    // them.
    target = source;
    QCOMPARE(target.getActions().size(), size_t(3));
    QCOMPARE(QString::fromStdString(target.toJSONString()), QString::fromUtf8(ThreeActionsJson));
    // Differing pointers at each index show that the target owns new copies.
    for (size_t i = 0; i < 3; ++i)
        QVERIFY(target.getActions()[i] != source.getActions()[i]);

    source.clear();
    source.add(new DelayAction(1));
    QCOMPARE(QString::fromStdString(target.toJSONString()), QString::fromUtf8(ThreeActionsJson));
}

void TestActionsList::copyIsDeep()
{
    auto *source = new ActionsList(threeActions());
    const ActionsList copy(*source);
    // The copy is read only after its source and the source's actions are gone, so any action the
    // two still shared would be read after it was freed.
    delete source;
    QCOMPARE(QString::fromStdString(copy.toJSONString()), QString::fromUtf8(ThreeActionsJson));
}

void TestActionsList::selfAssignmentKeepsTheList()
{
    ActionsList list = threeActions();
    const Action *first = list.getActions().front();
    ActionsList &same = list;
    // The first pointer must survive, so self-assignment must not free the actions and then copy
    // them again.
    list = same;
    QCOMPARE(list.getActions().front(), first);
    QCOMPARE(QString::fromStdString(list.toJSONString()), QString::fromUtf8(ThreeActionsJson));
}

// Actions handed over by add() and those the list built itself are freed
// differently: the sanitized build catches a wrong guess.
void TestActionsList::truncateMixedOwnership()
{
    const ActionsList source = threeActions();
    ActionsList list(source);
    list.add(new KeyAction("TAB", false, false, false));
    list.add(new KeyAction("UP", false, true, false));
    list.emplace<DelayAction>(5);

    // Keeps the three copied actions and the TAB key, and drops the UP key given by add() and the
    // delay built by emplace.
    list.truncate(4);
    QCOMPARE(list.getActions().size(), size_t(4));
    QVERIFY(QString::fromStdString(list.toJSONString()).endsWith("\"key\":\"TAB\",\"is_shift_pressed\":\"false\","
                                                                "\"is_alt_pressed\":\"false\",\"is_control_pressed\":\"false\"}]}"));
    list.truncate(1);
    QCOMPARE(list.getActions().size(), size_t(1));
    list.add(new DelayAction(7));
    // A size above the count leaves the list as it is, with 2 actions.
    list.truncate(9);
    QCOMPARE(list.getActions().size(), size_t(2));
}

// The three-action text above covers texts, pauses and random numbers.
void TestActionsList::json()
{
    ActionsList list;
    // Even an empty list serialises to the exact wrapper text.
    QCOMPARE(QString::fromStdString(list.toJSONString()), QString("{\"actions\": []}"));

    list.add(new KeyAction("TAB", true, false, false));
    list.add(new DelayAction(100));
    QCOMPARE(QString::fromStdString(list.toJSONString()),
             QString("{\"actions\": [{\"type\":\"key\",\"key\":\"TAB\",\"is_shift_pressed\":\"true\","
                     "\"is_alt_pressed\":\"false\",\"is_control_pressed\":\"false\"},"
                     "{\"type\":\"delay\",\"delay\":\"100\"}]}"));
}

TOLVI_TEST_MAIN(TestActionsList)
#include "tst_ActionsList.moc"
