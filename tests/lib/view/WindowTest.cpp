/*
 * Tests the Window registry, which maps names to factories and builds windows through
 * loadWindow<T> (with an owner) or loadWindowController, and tests WindowBase's Ctrl+W close
 * handling. The helpers goes and closesAndGoes wait until a window has deleted itself, so each
 * check also confirms that the window was set to delete on close. Test names are registered with a
 * Test prefix and used only by the test that registers them.
 */
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include "lib/view/Window.h"
#include "lib/view/WindowBase.h"
#include "support/TestSupport.h"

namespace {

class AboutTestWindow : public WindowBase {
public:
    // Records the owner that the factory was given, so the test can check that loadWindow passes
    // its owner argument through.
    QObject* owner = nullptr;
};

// An unrelated WindowBase subclass, used to show that loading a window as the wrong class yields
// null.
class OtherTestWindow : public WindowBase {};

// A window that is not a WindowBase: the loader still makes it delete itself on close.
class PlainTestWindow : public QWidget {};

class StubbornWindow : public WindowBase {
public:
    // Decides whether closeEvent accepts the close; while set, the window refuses to go.
    bool refuse = true;

protected:
    // An ignored close event keeps the window open, so Ctrl+W must leave a refusing window alive.
    void closeEvent(QCloseEvent* event) override { event->setAccepted(!refuse); }
};

// Waits until the window has deleted itself. A deleteLater made outside any event
// handler waits for the event loop proper, which a test never enters: run it here.
template <class W>
bool goes(const QPointer<W>& window)
{
    return testsupport::pumpUntil([&] {
        // Delivers any pending deferred deletes on each pump round, so a window that called
        // deleteLater is really destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    });
}

// Closes the window, shown or not, and waits until it has deleted itself.
bool closesAndGoes(QWidget* window)
{
    // The guard makes a null window return false instead of being dereferenced, and it later turns
    // null once the window is gone.
    QPointer<QWidget> guard = window;
    if (!guard)
        return false;
    guard->close();
    return goes(guard);
}

TEST(WindowTest, RegistryAnswersOnlyKnownNamesOfTheWantedClass)
{
    QObject owner;
    Window::registerWindow("TestAboutWindow", [](QObject* owner) {
        auto window = std::make_unique<AboutTestWindow>();
        window->owner = owner;
        return window;
    });

    // loadWindow hands the owner to the factory and returns the window already cast to the
    // requested class.
    AboutTestWindow* about = Window::loadWindow<AboutTestWindow>("TestAboutWindow", &owner);
    ASSERT_TRUE(about);
    EXPECT_EQ(about->owner, &owner);
    EXPECT_TRUE(closesAndGoes(about));
    EXPECT_TRUE(closesAndGoes(Window::loadWindow<WindowBase>("TestAboutWindow", nullptr))) << "a derived class qualifies";
    // A window of another class, an unknown name, and a name that differs only in case all give
    // null, so names match exactly.
    EXPECT_FALSE(Window::loadWindow<OtherTestWindow>("TestAboutWindow", nullptr));
    EXPECT_FALSE(Window::loadWindow<AboutTestWindow>("NoSuchWindow", nullptr));
    EXPECT_FALSE(Window::loadWindow<AboutTestWindow>("testaboutwindow", nullptr));

    // loadWindowController takes no owner and returns a plain QWidget that is still the registered
    // class.
    QWidget* fromController = Window::loadWindowController("TestAboutWindow");
    EXPECT_TRUE(dynamic_cast<AboutTestWindow*>(fromController));
    EXPECT_TRUE(closesAndGoes(fromController));
    EXPECT_FALSE(Window::loadWindowController("NoSuchWindow"));
}

TEST(WindowTest, EveryLoadedWindowDeletesItselfOnClose)
{
    // PlainTestWindow is not a WindowBase, yet every loaded window must come back with
    // WA_DeleteOnClose set.
    Window::registerWindow("TestPlainWindow", [](QObject*) { return std::make_unique<PlainTestWindow>(); });
    struct Case {
        const char* name;
        bool show;
        bool fromController;
    };
    // The never-shown case checks that closing a hidden window still deletes it.
    const Case cases[] = {
        {"shown, by loadWindow", true, false},
        {"never shown, by loadWindow", false, false},
        {"shown, by loadWindowController", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QWidget> window = c.fromController ? Window::loadWindowController("TestPlainWindow")
                                                    : Window::loadWindow<PlainTestWindow>("TestPlainWindow", nullptr);
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
        if (c.show) {
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        }
        EXPECT_TRUE(closesAndGoes(window));
    }
}

TEST(WindowTest, RegistryRefusesAWidgetThatIsNoWindow)
{
    // Static so the captureless factory can reach it and so it outlives the registration.
    static QWidget parent;
    Window::registerWindow("TestEmbeddedWindow", [](QObject*) {
        auto window = std::make_unique<AboutTestWindow>();
        window->setParent(&parent);
        return window;
    });
    // The factory returns a widget with a parent, so it is not a top-level window; both loaders
    // refuse it.
    EXPECT_FALSE(Window::loadWindow<AboutTestWindow>("TestEmbeddedWindow", nullptr));
    EXPECT_FALSE(Window::loadWindowController("TestEmbeddedWindow"));
    // The refused widget must be destroyed, which also removes it from the parent's children.
    EXPECT_TRUE(parent.children().isEmpty()) << "a refused widget is destroyed";
}

TEST(WindowBaseTest, OnlyControlWClosesTheWindow)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool closes;
    };
    // Only Control, optionally with the keypad flag, combined with W closes the window, whatever
    // the event text holds; adding Shift, Alt or Meta, or using another key, leaves the window
    // open.
    const Case cases[] = {
        {"Ctrl+W", Qt::Key_W, Qt::ControlModifier, "\x17", true},
        {"Ctrl+W with Caps Lock", Qt::Key_W, Qt::ControlModifier, "W", true},
        {"Ctrl+W without text", Qt::Key_W, Qt::ControlModifier, "", true},
        {"Ctrl+W with the keypad flag", Qt::Key_W, Qt::ControlModifier | Qt::KeypadModifier, "\x17", true},
        {"Ctrl+Shift+W", Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier, "\x17", false},
        {"Ctrl+Alt+W", Qt::Key_W, Qt::ControlModifier | Qt::AltModifier, "\x17", false},
        {"Ctrl+Meta+W", Qt::Key_W, Qt::ControlModifier | Qt::MetaModifier, "\x17", false},
        {"Alt+W", Qt::Key_W, Qt::AltModifier, "w", false},
        {"W alone", Qt::Key_W, Qt::NoModifier, "w", false},
        {"Ctrl+Q", Qt::Key_Q, Qt::ControlModifier, "\x11", false},
        {"Ctrl with a key without characters", Qt::Key_unknown, Qt::ControlModifier, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<WindowBase> window = new WindowBase;
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // sendEvent delivers the event at once, so isAccepted shows straight away whether the
        // window handled it.
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
        QCoreApplication::sendEvent(window, &press);
        // What it does not handle goes on to the base, which leaves it unhandled.
        EXPECT_EQ(press.isAccepted(), c.closes);
        if (c.closes) {
            EXPECT_TRUE(goes(window)) << "a closed window deletes itself";
        } else {
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(closesAndGoes(window));
        }
    }
}

TEST(WindowBaseTest, ControlWAsksTheWindowFirst)
{
    QPointer<StubbornWindow> window = new StubbornWindow;
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The first Ctrl+W meets a refusing closeEvent; pumping for 50 ms gives any wrongful deletion
    // time to happen.
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    testsupport::pumpFor(std::chrono::milliseconds(50));
    ASSERT_TRUE(window) << "a refused close keeps the window";
    EXPECT_TRUE(window->isVisible());
    // Once the window agrees, the same key must close and delete it.
    window->refuse = false;
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(goes(window));
}

}  // namespace
