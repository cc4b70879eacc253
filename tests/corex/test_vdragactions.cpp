// Dragging between registered windows on a real X server: the three drag
// actions are given pointer events as the list (or message text) that holds
// the pointer grab receives them, and the drop handler records what a drop
// hands on.
#include <gtest/gtest.h>

#include "xtoolkit.h"

#include "errrec.h"
#include "sessionlink.h"
#include "ucontain.h"
#include "uxruntime.h"
#include "vdrag.h"
#include "vglobals.h"
#include "xmwrap.h"

#include <X11/Shell.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

using testsupport::toolkit;

// ---------------------------------------------------------------------------
// What reaches the drop handler.

struct Drop {
    int source = 0;
    std::vector<int> positions;
    int destination = -1;
    int position = -1;
    int onLine = -1;
    int copy = -1;
    bool busyCursorOn = false;  // every registered window under the busy cursor
};
std::vector<Drop> gDrops;

void recordDrop(int source, const int* positions, int count, int destination, int* destinationPosition, int onLine,
                int copy)
{
    Drop d;
    d.source = source;
    d.positions.assign(positions, positions + count);
    d.destination = destination;
    d.position = *destinationPosition;
    d.onLine = onLine;
    d.copy = copy;
    d.busyCursorOn = gCursorRequestCount > 0;
    for (int i = 0; i < gWinCount; i++) d.busyCursorOn = d.busyCursorOn && gWinInfoList[i].cursorDefined == 1;
    gDrops.push_back(d);
}

// The message window's selection: parts 2 and 4.
void twoSelectedParts(int, int** selections, int* count)
{
    *selections = reinterpret_cast<int*>(XtMalloc(2 * sizeof(int)));
    (*selections)[0] = 2;
    (*selections)[1] = 4;
    *count = 2;
}

// ---------------------------------------------------------------------------
// Windows.

struct Point {
    int x;
    int y;
};

// A shell at a fixed place with a list of `items` lines filling it (or, with
// items < 0, a plain text in place of the list, as the message window has).
struct TestWindow {
    Widget shell = nullptr;
    Widget form = nullptr;
    Widget list = nullptr;
    Widget text = nullptr;
};

TestWindow makeWindow(const char* name, int x, int y, int items)
{
    TestWindow w;
    Arg args[6];
    Cardinal n = 0;
    XtSetArg(args[n], XtNx, x); n++;
    XtSetArg(args[n], XtNy, y); n++;
    XtSetArg(args[n], XtNwidth, 220); n++;
    XtSetArg(args[n], XtNheight, 200); n++;
    w.shell = XtCreatePopupShell(name, topLevelShellWidgetClass, UxTopLevel, args, n);
    w.form = XmCreateForm(w.shell, "form", nullptr, 0);
    n = 0;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM); n++;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM); n++;
    if (items >= 0) {
        XtSetArg(args[n], XmNselectionPolicy, XmEXTENDED_SELECT); n++;
        w.list = XmCreateList(w.form, "list", args, n);
        for (int i = 1; i <= items; i++) {
            const std::string label = std::string(name) + " line " + std::to_string(i);
            XmString s = XmStringCreateLocalized(const_cast<char*>(label.c_str()));
            XmListAddItemUnselected(w.list, s, 0);
            XmStringFree(s);
        }
        XtManageChild(w.list);
    } else {
        w.text = XmCreateText(w.form, "text", args, n);
        XtManageChild(w.text);
    }
    XtManageChild(w.form);
    XtPopup(w.shell, XtGrabNone);
    Display* d = XtDisplay(w.shell);
    testsupport::waitUntil([&] {
        XWindowAttributes a;
        return XGetWindowAttributes(d, XtWindow(w.shell), &a) && a.map_state == IsViewable;
    });
    return w;
}

// The root position of a point of a widget.
Point onRoot(Widget w, int x, int y)
{
    Display* d = XtDisplay(w);
    int rx = 0;
    int ry = 0;
    Window child = 0;
    XTranslateCoordinates(d, XtWindow(w), DefaultRootWindow(d), x, y, &rx, &ry, &child);
    return {rx, ry};
}

// The middle of a list line, on the root.
Point lineMiddle(Widget list, int position)
{
    Position x = 0;
    Position y = 0;
    Dimension width = 0;
    Dimension height = 0;
    EXPECT_TRUE(XmListPosToBounds(list, position, &x, &y, &width, &height)) << position;
    return onRoot(list, x + width / 2, y + height / 2);
}

// A point of the list below its last line.
Point belowLastLine(Widget list)
{
    int count = 0;
    XtVaGetValues(list, XmNitemCount, &count, nullptr);
    Position x = 0;
    Position y = 0;
    Dimension width = 0;
    Dimension height = 0;
    EXPECT_TRUE(XmListPosToBounds(list, count, &x, &y, &width, &height));
    return onRoot(list, x + width / 2, y + height + 15);
}

// A pointer event as the grabbing widget receives it.
XEvent pointerEvent(int type, Widget grab, Point root, unsigned int state = 0)
{
    Display* d = XtDisplay(grab);
    const Point origin = onRoot(grab, 0, 0);
    XEvent e{};
    if (type == MotionNotify) {
        XMotionEvent& m = e.xmotion;
        m.type = MotionNotify;
        m.display = d;
        m.window = XtWindow(grab);
        m.root = DefaultRootWindow(d);
        m.x = root.x - origin.x;
        m.y = root.y - origin.y;
        m.x_root = root.x;
        m.y_root = root.y;
        m.state = state | Button2Mask;
        m.same_screen = True;
    } else {
        XButtonEvent& b = e.xbutton;
        b.type = type;
        b.display = d;
        b.window = XtWindow(grab);
        b.root = DefaultRootWindow(d);
        b.x = root.x - origin.x;
        b.y = root.y - origin.y;
        b.x_root = root.x;
        b.y_root = root.y;
        b.state = type == ButtonRelease ? state | Button2Mask : state;
        b.button = Button2;
        b.same_screen = True;
    }
    return e;
}

std::vector<int> selected(Widget list)
{
    int* positions = nullptr;
    int count = 0;
    std::vector<int> out;
    if (XmListGetSelectedPos(list, &positions, &count)) {
        out.assign(positions, positions + count);
        XtFree(reinterpret_cast<char*>(positions));
    }
    return out;
}

void select(Widget list, const std::vector<int>& positions)
{
    XmListDeselectAllItems(list);
    // Built as a multiple selection, whatever the list's own policy does with
    // several XmListSelectPos calls.
    XtVaSetValues(list, XmNselectionPolicy, XmMULTIPLE_SELECT, nullptr);
    for (int p : positions) XmListSelectPos(list, p, False);
    XtVaSetValues(list, XmNselectionPolicy, XmEXTENDED_SELECT, nullptr);
}

class DragActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        UxTopLevel = toolkit().topLevel;
        GlobalCurrentWindow = UxTopLevel;
        gWinCount = 0;
        gSimpleWinCount = 0;
        gDrops.clear();
        oldHandler_ = Vdd_SetDropHandler(recordDrop);
        oldSource_ = Vdd_SetSelectionSource(nullptr);
    }
    void TearDown() override
    {
        EXPECT_EQ(0, Vdd_DragRunning()) << "a drag was left running";
        EXPECT_EQ(0, gCursorRequestCount);
        Vdd_SetDropHandler(oldHandler_);
        Vdd_SetSelectionSource(oldSource_);
        gWinCount = 0;
        gSimpleWinCount = 0;
        for (const TestWindow& w : windows_) XtDestroyWidget(w.shell);
        testsupport::processPending();
    }
    const TestWindow& window(const char* name, int x, int y, int items = 6)
    {
        windows_.push_back(makeWindow(name, x, y, items));
        return windows_.back();
    }
    static void start(Widget grab, Point p, unsigned state = 0)
    {
        XEvent e = pointerEvent(ButtonPress, grab, p, state);
        Vdd_DragStart(grab, &e, nullptr, nullptr);
    }
    static void move(Widget grab, Point p, unsigned state = 0)
    {
        XEvent e = pointerEvent(MotionNotify, grab, p, state);
        Vdd_DragMove(grab, &e, nullptr, nullptr);
    }
    static void stop(Widget grab, Point p, unsigned state = 0)
    {
        XEvent e = pointerEvent(ButtonRelease, grab, p, state);
        Vdd_DragStop(grab, &e, nullptr, nullptr);
    }

    VddDropHandler oldHandler_ = nullptr;
    VddSelectionSource oldSource_ = nullptr;
    std::deque<TestWindow> windows_;
};

// ---------------------------------------------------------------------------

TEST_F(DragActions, AnUnselectedLineIsDraggedAloneOntoALineOfAnotherList)
{
    const TestWindow& a = window("a", 20, 20);
    const TestWindow& b = window("b", 400, 20);
    Vdd_RegisterWin(1, a.shell, a.list);
    Vdd_RegisterWin(2, b.shell, b.list);
    select(a.list, {1, 2});
    ASSERT_EQ((std::vector<int>{1, 2}), selected(a.list));

    start(a.list, lineMiddle(a.list, 4));
    EXPECT_EQ(1, Vdd_DragRunning());
    EXPECT_EQ((std::vector<int>{4}), selected(a.list));
    EXPECT_EQ(a.shell, GlobalCurrentWindow);

    // Over line 2 of b: that line is highlighted; then line 5.
    move(a.list, lineMiddle(b.list, 2));
    EXPECT_EQ((std::vector<int>{2}), selected(b.list));
    move(a.list, lineMiddle(b.list, 5));
    EXPECT_EQ((std::vector<int>{5}), selected(b.list));
    stop(a.list, lineMiddle(b.list, 5));

    ASSERT_EQ(1u, gDrops.size());
    const Drop& d = gDrops[0];
    EXPECT_EQ(1, d.source);
    EXPECT_EQ((std::vector<int>{4}), d.positions);
    EXPECT_EQ(2, d.destination);
    EXPECT_EQ(5, d.position);
    EXPECT_EQ(1, d.onLine);
    EXPECT_EQ(0, d.copy);
    EXPECT_TRUE(d.busyCursorOn);
    EXPECT_EQ(0, gWinInfoList[0].cursorDefined);
}

TEST_F(DragActions, EnteringAnotherListOnTheSameLineNumberHighlightsIt)
{
    const TestWindow& a = window("a", 20, 20);
    const TestWindow& b = window("b", 400, 20);
    Vdd_RegisterWin(1, a.shell, a.list);
    Vdd_RegisterWin(2, b.shell, b.list);

    // Line 2 of a onto line 2 of b: the same number, but another window.
    start(a.list, lineMiddle(a.list, 2));
    move(a.list, lineMiddle(b.list, 2));
    EXPECT_EQ((std::vector<int>{2}), selected(b.list));
    stop(a.list, lineMiddle(b.list, 2));
    ASSERT_EQ(1u, gDrops.size());
    EXPECT_EQ(2, gDrops[0].destination);
    EXPECT_EQ(2, gDrops[0].position);
}

TEST_F(DragActions, AReleaseJustInsideAWindowTheLastMoveMissedDropsThere)
{
    const TestWindow& a = window("a", 20, 20);
    const TestWindow& b = window("b", 400, 20);
    Vdd_RegisterWin(1, a.shell, a.list);
    Vdd_RegisterWin(2, b.shell, b.list);

    // The last move is one pixel left of b (over no window); the release, two
    // pixels further right, is inside b at the height of its line 3: too
    // close to the last move to have been processed as one.
    const Point line3 = lineMiddle(b.list, 3);
    const Point left = onRoot(b.shell, 0, 0);
    const Point outside{left.x - 1, line3.y};
    const Point inside{left.x + 1, line3.y};
    start(a.list, lineMiddle(a.list, 1));
    move(a.list, outside);
    EXPECT_TRUE(selected(b.list).empty());
    stop(a.list, inside);

    ASSERT_EQ(1u, gDrops.size());
    EXPECT_EQ(2, gDrops[0].destination);
    EXPECT_EQ(3, gDrops[0].position);
    EXPECT_EQ(1, gDrops[0].onLine);
}

TEST_F(DragActions, ASelectedLineDragsTheSelectionAndControlCopies)
{
    const TestWindow& a = window("a", 20, 20);
    const TestWindow& b = window("b", 400, 20, 3);
    Vdd_RegisterWin(1, a.shell, a.list);
    Vdd_RegisterWin(2, b.shell, b.list);
    select(a.list, {2, 3, 5});

    start(a.list, lineMiddle(a.list, 3), ControlMask);
    EXPECT_EQ((std::vector<int>{2, 3, 5}), selected(a.list));
    // Over the empty part of b, below its last line: released there with
    // Control held.
    move(a.list, belowLastLine(b.list), ControlMask);
    EXPECT_TRUE(selected(b.list).empty());
    stop(a.list, belowLastLine(b.list), ControlMask);

    ASSERT_EQ(1u, gDrops.size());
    const Drop& d = gDrops[0];
    EXPECT_EQ((std::vector<int>{2, 3, 5}), d.positions);
    EXPECT_EQ(2, d.destination);
    EXPECT_EQ(0, d.position);
    EXPECT_EQ(1, d.onLine);
    EXPECT_EQ(1, d.copy);
}

TEST_F(DragActions, PressingBelowTheLastLineOrOutsideStartsNoDrag)
{
    const TestWindow& a = window("a", 20, 20, 3);
    Vdd_RegisterWin(1, a.shell, a.list);
    select(a.list, {1});

    start(a.list, belowLastLine(a.list));
    EXPECT_EQ(0, Vdd_DragRunning());
    EXPECT_EQ((std::vector<int>{1}), selected(a.list)) << "the selection is left alone";
    move(a.list, lineMiddle(a.list, 2));
    stop(a.list, lineMiddle(a.list, 2));
    EXPECT_TRUE(gDrops.empty());

    // A window that is not registered takes no part.
    const TestWindow& other = window("other", 400, 20);
    start(other.list, lineMiddle(other.list, 1));
    EXPECT_EQ(0, Vdd_DragRunning());
    stop(other.list, lineMiddle(other.list, 1));
    EXPECT_TRUE(gDrops.empty());
}

TEST_F(DragActions, MovesOfLessThanThreePixelsAreIgnored)
{
    const TestWindow& a = window("a", 20, 20);
    const TestWindow& b = window("b", 400, 20);
    Vdd_RegisterWin(1, a.shell, a.list);
    Vdd_RegisterWin(2, b.shell, b.list);

    start(a.list, lineMiddle(a.list, 1));
    // The last pixel row of b's line 2, then 2 pixels down (in line 3): no
    // change; 3 pixels down: line 3.
    Position x = 0;
    Position y = 0;
    Dimension width = 0;
    Dimension height = 0;
    ASSERT_TRUE(XmListPosToBounds(b.list, 2, &x, &y, &width, &height));
    const Point edge = onRoot(b.list, x + width / 2, y + height - 1);
    move(a.list, edge);
    EXPECT_EQ((std::vector<int>{2}), selected(b.list));
    move(a.list, {edge.x + 2, edge.y + 2});
    EXPECT_EQ((std::vector<int>{2}), selected(b.list));
    move(a.list, {edge.x + 2, edge.y - 2});
    EXPECT_EQ((std::vector<int>{2}), selected(b.list));
    move(a.list, {edge.x, edge.y + 3});
    EXPECT_EQ((std::vector<int>{3}), selected(b.list));
    stop(a.list, {edge.x, edge.y + 3});
    ASSERT_EQ(1u, gDrops.size());
    EXPECT_EQ(3, gDrops[0].position);
}

TEST_F(DragActions, ReleaseOutsideEveryWindowHasNoDestination)
{
    const TestWindow& a = window("a", 20, 20);
    const TestWindow& b = window("b", 400, 20);
    Vdd_RegisterWin(1, a.shell, a.list);
    Vdd_RegisterWin(2, b.shell, b.list);

    start(a.list, lineMiddle(a.list, 2));
    move(a.list, lineMiddle(b.list, 3));
    EXPECT_EQ((std::vector<int>{3}), selected(b.list));
    // Leaving b takes its highlight away.
    const Point outside{900, 700};
    move(a.list, outside);
    EXPECT_TRUE(selected(b.list).empty());
    stop(a.list, outside);

    ASSERT_EQ(1u, gDrops.size());
    EXPECT_EQ(1, gDrops[0].source);
    EXPECT_EQ((std::vector<int>{2}), gDrops[0].positions);
    EXPECT_EQ(0, gDrops[0].destination);
    EXPECT_EQ(0, gDrops[0].position);
    EXPECT_EQ(0, gDrops[0].onLine);
}

TEST_F(DragActions, PressAndReleaseOnTheSameLineDropsItOnItself)
{
    const TestWindow& a = window("a", 20, 20);
    Vdd_RegisterWin(1, a.shell, a.list);
    select(a.list, {2, 4});
    start(a.list, lineMiddle(a.list, 4));
    stop(a.list, lineMiddle(a.list, 4));
    ASSERT_EQ(1u, gDrops.size());
    EXPECT_EQ(1, gDrops[0].source);
    EXPECT_EQ(1, gDrops[0].destination);
    EXPECT_EQ(4, gDrops[0].position);
    EXPECT_EQ(1, gDrops[0].onLine);
    // Moving within the source list changes nothing visible.
    start(a.list, lineMiddle(a.list, 4));
    move(a.list, lineMiddle(a.list, 1));
    EXPECT_EQ((std::vector<int>{2, 4}), selected(a.list));
    stop(a.list, lineMiddle(a.list, 1));
    ASSERT_EQ(2u, gDrops.size());
    EXPECT_EQ(1, gDrops[1].position);
}

TEST_F(DragActions, AWindowWithoutAListDragsItsSelectedItems)
{
    const TestWindow& message = window("message", 20, 20, -1);
    const TestWindow& b = window("b", 400, 20);
    Vdd_RegisterWin(7, message.shell, nullptr);
    Vdd_RegisterWin(2, b.shell, b.list);

    // Without a selection source: a drag of nothing.
    start(message.text, onRoot(message.text, 30, 30));
    stop(message.text, lineMiddle(b.list, 1));
    ASSERT_EQ(1u, gDrops.size());
    EXPECT_TRUE(gDrops[0].positions.empty());

    Vdd_SetSelectionSource(twoSelectedParts);
    start(message.text, onRoot(message.text, 30, 30));
    move(message.text, lineMiddle(b.list, 1));
    stop(message.text, lineMiddle(b.list, 1));
    ASSERT_EQ(2u, gDrops.size());
    EXPECT_EQ(7, gDrops[1].source);
    EXPECT_EQ((std::vector<int>{2, 4}), gDrops[1].positions);
    EXPECT_EQ(2, gDrops[1].destination);
    EXPECT_EQ(1, gDrops[1].position);

    // Dropped on the message window: no line there.
    start(b.list, lineMiddle(b.list, 2));
    move(b.list, onRoot(message.text, 40, 40));
    stop(b.list, onRoot(message.text, 40, 40));
    ASSERT_EQ(3u, gDrops.size());
    EXPECT_EQ(7, gDrops[2].destination);
    EXPECT_EQ(0, gDrops[2].position);
    EXPECT_EQ(1, gDrops[2].onLine);
}

TEST_F(DragActions, TheWindowInFrontReceivesTheDrop)
{
    const TestWindow& a = window("a", 20, 20);
    const TestWindow& b = window("b", 400, 20);
    const TestWindow& c = window("c", 500, 100);  // over b's lower right part, in front
    Vdd_RegisterWin(1, a.shell, a.list);
    Vdd_RegisterWin(2, b.shell, b.list);
    Vdd_RegisterWin(3, c.shell, c.list);
    const Point shared = onRoot(c.list, 20, 40);
    const Point bOnly = onRoot(b.list, 20, 20);

    start(a.list, lineMiddle(a.list, 1));
    move(a.list, bOnly);
    move(a.list, shared);
    stop(a.list, shared);
    ASSERT_EQ(1u, gDrops.size());
    EXPECT_EQ(3, gDrops[0].destination);

    // With b raised over c the same point is b's.
    XRaiseWindow(XtDisplay(b.shell), XtWindow(b.shell));
    testsupport::processPending();
    start(a.list, lineMiddle(a.list, 1));
    move(a.list, shared);
    stop(a.list, shared);
    ASSERT_EQ(2u, gDrops.size());
    EXPECT_EQ(2, gDrops[1].destination);
}

TEST_F(DragActions, AFortyFirstWindowTakesNoPart)
{
    const TestWindow& a = window("a", 20, 20);
    const TestWindow& b = window("b", 400, 20);
    const TestWindow& spare = window("spare", 20, 600, 0);
    Vdd_RegisterWin(1, a.shell, a.list);
    for (int i = 2; i <= VDD_MAXWINS; i++) Vdd_RegisterWin(100 + i, spare.shell, nullptr);
    Vdd_RegisterWin(2, b.shell, b.list);  // the 41st
    ASSERT_EQ(VDD_MAXWINS, gWinCount);

    start(a.list, lineMiddle(a.list, 1));
    move(a.list, lineMiddle(b.list, 2));
    EXPECT_TRUE(selected(b.list).empty());
    stop(a.list, lineMiddle(b.list, 2));
    ASSERT_EQ(1u, gDrops.size());
    EXPECT_EQ(0, gDrops[0].destination);
}

TEST_F(DragActions, UnregisteringTheThirdOfFiveKeepsTheOthersFound)
{
    std::vector<const TestWindow*> w;
    const char* names[] = {"w1", "w2", "w3", "w4", "w5"};
    for (int i = 0; i < 5; i++) w.push_back(&window(names[i], 20 + 250 * i, 20));
    for (int i = 0; i < 5; i++) Vdd_RegisterWin(i + 1, w[i]->shell, w[i]->list);

    Vdd_UnRegisterWin(3);
    std::vector<int> handles;
    for (int i = 0; i < gWinCount; i++) handles.push_back(gWinInfoList[i].windowHandle);
    EXPECT_EQ((std::vector<int>{1, 2, 4, 5}), handles);

    // Drops still reach the right windows; the unregistered one is outside.
    struct Case {
        int to;
        int expected;
    };
    for (const Case c : {Case{1, 2}, Case{3, 4}, Case{4, 5}, Case{2, 0}}) {
        gDrops.clear();
        start(w[0]->list, lineMiddle(w[0]->list, 1));
        move(w[0]->list, lineMiddle(w[c.to]->list, 2));
        stop(w[0]->list, lineMiddle(w[c.to]->list, 2));
        ASSERT_EQ(1u, gDrops.size());
        EXPECT_EQ(c.expected, gDrops[0].destination) << c.to;
    }

    // A window that goes during a drag: the source and the destination found
    // so far stay the same windows.
    gDrops.clear();
    start(w[4]->list, lineMiddle(w[4]->list, 3));
    move(w[4]->list, lineMiddle(w[3]->list, 1));
    Vdd_UnRegisterWin(2);
    stop(w[4]->list, lineMiddle(w[3]->list, 1));
    ASSERT_EQ(1u, gDrops.size());
    EXPECT_EQ(5, gDrops[0].source);
    EXPECT_EQ(4, gDrops[0].destination);
    EXPECT_EQ(1, gDrops[0].position);

    // The source itself goes: the drag ends without a drop.
    gDrops.clear();
    start(w[4]->list, lineMiddle(w[4]->list, 3));
    Vdd_UnRegisterWin(5);
    EXPECT_EQ(0, Vdd_DragRunning());
    stop(w[4]->list, lineMiddle(w[3]->list, 1));
    EXPECT_TRUE(gDrops.empty());
}

TEST_F(DragActions, LinePositionFollowsTheTopVisibleLine)
{
    const TestWindow& a = window("a", 20, 20, 40);
    Widget list = a.list;
    // Scrolled so that line 11 is at the top.
    XmListSetPos(list, 11);
    Position x = 0;
    Position y = 0;
    Dimension width = 0;
    Dimension height = 0;
    ASSERT_TRUE(XmListPosToBounds(list, 11, &x, &y, &width, &height));
    EXPECT_EQ(11, lVdd_FindCurrentMouseListPos(list, x + 5, y + 1));
    EXPECT_EQ(11, lVdd_FindCurrentMouseListPos(list, x + 5, y + height - 1));
    EXPECT_EQ(12, lVdd_FindCurrentMouseListPos(list, x + 5, y + height + 2));
    EXPECT_EQ(0, lVdd_FindCurrentMouseListPos(list, -1, y + 1));
    EXPECT_EQ(0, lVdd_FindCurrentMouseListPos(list, x + 5, -1));
    EXPECT_EQ(0, lVdd_FindCurrentMouseListPos(list, 5000, y + 1));
    const TestWindow& empty = window("empty", 400, 20, 0);
    EXPECT_EQ(0, lVdd_FindCurrentMouseListPos(empty.list, 5, 5));
}

// ---------------------------------------------------------------------------
// The drop acts on the entries pressed on: lines that come or go above them
// during the drag (an In Tray poll lists new mail while the button is down)
// do not change what is dropped.

// The warnings shown: user-level number and text.
std::vector<std::pair<int, std::string>> gWarnings;
void recordWarning()
{
    gWarnings.emplace_back(tGlobalError.userNumber, tGlobalError.userText);
    Err_Clear();
}

// A container shown in a window with that handle, holding entries with the
// ItemRefs given (titled "e<ItemRef>"), kept in ascending ItemRef order.
WindowRecord* shownContainer(WindowHandle handle, ObjectType type, std::initializer_list<std::uint32_t> refs)
{
    WindowRecord* win = Uwl_AddNewWin("container", "", "", "", "");
    win->Handle = handle;
    win->State = UWL_STATE_SHOWN;
    win->Attr.Type = type;
    win->SortOrder = SORT_ITEMREF;
    for (std::uint32_t ref : refs) {
        const std::string title = "e" + std::to_string(ref);
        Uwl_AddChildToWin(win, title.c_str(), "", "", "", "")->Attr.ItemRef = ref;
    }
    return win;
}

// Adds an entry at its place in the record and its line in the list, as a
// listing of new entries does.
void addEntry(WindowRecord* win, Widget list, std::uint32_t ref, int lineOffset = 0)
{
    const std::string title = "e" + std::to_string(ref);
    ChildRecord* child = Uwl_AddChildToWin(win, title.c_str(), "", "", "", "");
    child->Attr.ItemRef = ref;
    int position = Uwl_InsertInSortedList(win, child);
    XmString s = XmStringCreateLocalized(const_cast<char*>(title.c_str()));
    XmListAddItemUnselected(list, s, position == 0 ? 0 : position + lineOffset);
    XmStringFree(s);
}

// Takes the entry out of the record and its line out of the list.
void removeEntry(WindowRecord* win, Widget list, std::uint32_t ref, int lineOffset = 0)
{
    ChildRecord* child = Uwl_FindChildByItem(win, ref);
    ASSERT_NE(nullptr, child);
    const int position = Uwl_FindChildChildNo(win, child);
    Uwl_DeleteAChild(win, child);
    XmListDeletePos(list, position + lineOffset);
}

class DragEntries : public DragActions {
protected:
    void SetUp() override
    {
        DragActions::SetUp();
        gWarnings.clear();
        oldServices_ = Csv_Install({nullptr, recordWarning, nullptr});
    }
    void TearDown() override
    {
        Csv_Install(oldServices_);
        while (gptFirstWindow != nullptr) Uwl_DeleteWin(gptFirstWindow);
        gptOutTrayWin = gptPendingWin = nullptr;
        Err_Clear();
        DragActions::TearDown();
    }
    SessionServices oldServices_{};
};

TEST_F(DragEntries, TheDropActsOnTheEntriesPressedOnWhateverLinesCameOrWentAboveThem)
{
    // Entries 20, 30, 40, 50, 60 on lines 1 to 5; the drag presses on the
    // selected lines 2 and 4 (entries 30 and 50). During the drag the
    // registry and the lines change; the drop names the lines where those
    // entries stand at the release.
    struct Case {
        const char* name;
        std::function<void(WindowRecord*, Widget)> meanwhile;
        std::vector<int> dropped;  // the lines handed on
        int leftOut;               // 0: no warning
    };
    const Case cases[] = {
        {"nothing changes", [](WindowRecord*, Widget) {}, {2, 4}, 0},
        {"a line comes above both", [](WindowRecord* w, Widget l) { addEntry(w, l, 10); }, {3, 5}, 0},
        {"a line comes between them", [](WindowRecord* w, Widget l) { addEntry(w, l, 45); }, {2, 5}, 0},
        {"a line comes below both", [](WindowRecord* w, Widget l) { addEntry(w, l, 70); }, {2, 4}, 0},
        {"two lines come, one goes above",
         [](WindowRecord* w, Widget l) {
             addEntry(w, l, 10);
             addEntry(w, l, 15);
             removeEntry(w, l, 20);
         },
         {3, 5}, 0},
        {"a dragged entry goes: left out with a word",
         [](WindowRecord* w, Widget l) {
             addEntry(w, l, 10);
             removeEntry(w, l, 30);
         },
         {4}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gDrops.clear();
        gWarnings.clear();
        windows_.clear();
        const TestWindow& a = window("a", 20, 20, 5);
        const TestWindow& b = window("b", 400, 20);
        gWinCount = 0;
        Vdd_RegisterWin(1, a.shell, a.list);
        Vdd_RegisterWin(2, b.shell, b.list);
        WindowRecord* source = shownContainer(1, OBJ_FOLDER, {20, 30, 40, 50, 60});
        select(a.list, {2, 4});

        start(a.list, lineMiddle(a.list, 4));
        c.meanwhile(source, a.list);
        move(a.list, lineMiddle(b.list, 1));
        stop(a.list, lineMiddle(b.list, 1));

        ASSERT_EQ(1u, gDrops.size());
        EXPECT_EQ(1, gDrops[0].source);
        EXPECT_EQ(c.dropped, gDrops[0].positions);
        EXPECT_EQ(2, gDrops[0].destination);
        EXPECT_EQ(1, gDrops[0].position);
        if (c.leftOut == 0) {
            EXPECT_TRUE(gWarnings.empty());
        } else {
            ASSERT_EQ(1u, gWarnings.size());
            EXPECT_EQ(2226, gWarnings[0].first);
            EXPECT_NE(std::string::npos, gWarnings[0].second.find(std::to_string(c.leftOut) + " of the items"))
                << gWarnings[0].second;
        }
        Uwl_DeleteWin(source);
        for (const TestWindow& w : windows_) XtDestroyWidget(w.shell);
        windows_.clear();
        testsupport::processPending();
    }
}

TEST_F(DragEntries, EveryDraggedEntryGoneDropsNothingAndSaysSo)
{
    const TestWindow& a = window("a", 20, 20, 3);
    const TestWindow& b = window("b", 400, 20);
    Vdd_RegisterWin(1, a.shell, a.list);
    Vdd_RegisterWin(2, b.shell, b.list);
    WindowRecord* source = shownContainer(1, OBJ_FOLDER, {20, 30, 40});

    start(a.list, lineMiddle(a.list, 2));
    removeEntry(source, a.list, 30);
    move(a.list, lineMiddle(b.list, 1));
    stop(a.list, lineMiddle(b.list, 1));

    EXPECT_TRUE(gDrops.empty());
    ASSERT_EQ(1u, gWarnings.size());
    EXPECT_EQ(2226, gWarnings[0].first);
}

TEST_F(DragEntries, APendingLineOfTheOutTrayIsFoundBelowTheHeldMessagesOfTheDrop)
{
    // The Out Tray window: held messages 20 and 30, then the Pending list's
    // 200 and 300 on lines 3 and 4.
    const TestWindow& a = window("a", 20, 20, 4);
    const TestWindow& b = window("b", 400, 20);
    Vdd_RegisterWin(1, a.shell, a.list);
    Vdd_RegisterWin(2, b.shell, b.list);
    gptOutTrayWin = shownContainer(1, OBJ_OUTTRAY, {20, 30});
    gptPendingWin = shownContainer(0, OBJ_PENDING, {200, 300});

    // A held message added above the pressed Pending line, and a Pending
    // entry above it in the Pending list: two lines further down.
    start(a.list, lineMiddle(a.list, 4));
    addEntry(gptOutTrayWin, a.list, 25);
    addEntry(gptPendingWin, a.list, 150, Uwl_CountChildren(gptOutTrayWin));
    move(a.list, lineMiddle(b.list, 1));
    stop(a.list, lineMiddle(b.list, 1));
    ASSERT_EQ(1u, gDrops.size());
    EXPECT_EQ((std::vector<int>{6}), gDrops[0].positions);
    EXPECT_TRUE(gWarnings.empty());

    // A held message pressed on stays one when the Pending list changes.
    gDrops.clear();
    start(a.list, lineMiddle(a.list, 3));
    removeEntry(gptOutTrayWin, a.list, 20);
    move(a.list, lineMiddle(b.list, 2));
    stop(a.list, lineMiddle(b.list, 2));
    ASSERT_EQ(1u, gDrops.size());
    EXPECT_EQ((std::vector<int>{2}), gDrops[0].positions);
    EXPECT_TRUE(gWarnings.empty());
}

}  // namespace
