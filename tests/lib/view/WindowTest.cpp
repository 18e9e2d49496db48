#include <QCloseEvent>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "lib/view/Window.h"
#include "lib/view/WindowBase.h"

namespace {

class AboutTestWindow : public WindowBase {
public:
    QObject* owner = nullptr;
};

class OtherTestWindow : public WindowBase {};

class StubbornWindow : public WindowBase {
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

TEST(WindowTest, RegistryAnswersOnlyKnownNamesOfTheWantedClass)
{
    QObject owner;
    Window::registerWindow("TestAboutWindow", [](QObject* owner) {
        auto window = std::make_unique<AboutTestWindow>();
        window->owner = owner;
        return window;
    });

    const std::unique_ptr<AboutTestWindow> about = Window::loadWindow<AboutTestWindow>("TestAboutWindow", &owner);
    ASSERT_TRUE(about);
    EXPECT_EQ(about->owner, &owner);
    EXPECT_TRUE(Window::loadWindow<WindowBase>("TestAboutWindow", nullptr)) << "a derived class qualifies";
    EXPECT_FALSE(Window::loadWindow<OtherTestWindow>("TestAboutWindow", nullptr));
    EXPECT_FALSE(Window::loadWindow<AboutTestWindow>("NoSuchWindow", nullptr));
    EXPECT_FALSE(Window::loadWindow<AboutTestWindow>("testaboutwindow", nullptr));

    const std::unique_ptr<QWidget> fromController = Window::loadWindowController("TestAboutWindow");
    EXPECT_TRUE(dynamic_cast<AboutTestWindow*>(fromController.get()));
    EXPECT_FALSE(Window::loadWindowController("NoSuchWindow"));
}

TEST(WindowTest, RegistryRefusesAWidgetThatIsNoWindow)
{
    static QWidget parent;
    Window::registerWindow("TestEmbeddedWindow", [](QObject*) {
        auto window = std::make_unique<AboutTestWindow>();
        window->setParent(&parent);
        return window;
    });
    EXPECT_FALSE(Window::loadWindow<AboutTestWindow>("TestEmbeddedWindow", nullptr));
    EXPECT_FALSE(Window::loadWindowController("TestEmbeddedWindow"));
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
        WindowBase window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
        QCoreApplication::sendEvent(&window, &press);
        EXPECT_EQ(window.isVisible(), !c.closes);
        // What it does not handle goes on to the base, which leaves it unhandled.
        EXPECT_EQ(press.isAccepted(), c.closes);
    }
}

TEST(WindowBaseTest, ControlWAsksTheWindowFirst)
{
    StubbornWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(window.isVisible());
}

}  // namespace
