// Every dialog requested from a second process and answered by real clicks
// and keys, on a display of its own.
#include "host_fixture.h"

#include <kvobase/dictionary.h>
#include <kvopipe/kvopipe.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QTextDocument>

#include <kvoui/widgets.h>
#include <platform/foreground_window.h>
#include <testbench/environment.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

namespace {
using kvotest::click;
using kvotest::Host;
using kvotest::press;
using kvotest::Request;
using kvotest::screenshot;
using kvotest::spinUntil;
using kvotest::waitForWindow;

const QString kLongTitle = QStringLiteral(
    "The project could not be saved because the folder it lives in is no longer reachable over the network");
// The tests on wrapping, growing and scrolling share these two texts. The detail is also repeated
// to build longer ones: sixty copies make a text taller than the screen.
const QString kLongDetail = QStringLiteral(
    "Check that the network drive is connected and that you may still write to it, then save the project "
    "again. "
    "Your changes are kept in memory until you close the program, so nothing is lost yet.");

// The host serves in this process, so a test finds its dialogs among the top-level widgets here,
// while the requests come from other processes or threads. A test therefore has to keep the event
// loop turning while it waits for a window or an answer; a plain blocking wait would stop the host
// as well.
class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override { Host::get(); }
  void TearDown() override {
    // No window of one test stays for the next.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isVisible()) widget->close();
    // A condition that stays false turns spinUntil into a plain wait that still handles events,
    // here 50 ms for the closed windows to go. The same form is used further down to let a window
    // paint or settle.
    spinUntil([] { return false; }, 50);
  }
};

// A child that does not exist counts as not shown, just like one that is hidden itself or sits in
// a hidden parent.
bool shown(QWidget* window, const char* child) {
  QWidget* widget = window->findChild<QWidget*>(QString::fromLatin1(child));
  return widget && widget->isVisible();
}

/// The visible texts of `window` that have less room than they need: a
/// label shorter than its wrapped text, a button narrower than its text.
QStringList cutTexts(QWidget* window) {
  QStringList cut;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(window)) continue;
    const auto* label = qobject_cast<QLabel*>(widget);
    const auto* button = qobject_cast<QAbstractButton*>(widget);
    if (label && label->text().isEmpty()) continue;
    if (!label && !button) continue;
    const QSize size = widget->size();
    // Room that an ancestor cuts off counts as none.
    bool inside = true;
    // Climbs from the widget to the window and maps its rectangle into each ancestor on the way. A
    // label can be large enough itself and still lie partly outside a scroll area's viewport; one
    // ancestor that does not contain it is enough to make the result false.
    for (QWidget* at = widget; at != window && at->parentWidget(); at = at->parentWidget())
      inside = inside &&
               at->parentWidget()->rect().contains(QRect(widget->mapTo(at->parentWidget(), QPoint()), size));
    // Wrapping widgets are measured by the height they need at their present width, others by
    // their size hint in both directions. A label 300 wide and 40 high that needs 60 for its lines
    // is reported as 300x40 (needs 300x60).
    const bool whole =
        inside && (widget->hasHeightForWidth() ? size.height() >= widget->heightForWidth(size.width())
                                               : size.width() >= widget->sizeHint().width() &&
                                                     size.height() >= widget->sizeHint().height());
    if (!whole)
      cut << QStringLiteral("%1 %2x%3 (needs %4x%5)")
                 .arg(widget->objectName())
                 .arg(size.width())
                 .arg(size.height())
                 .arg(widget->hasHeightForWidth() ? size.width() : widget->sizeHint().width())
                 .arg(widget->hasHeightForWidth() ? widget->heightForWidth(size.width())
                                                  : widget->sizeHint().height());
  }
  return cut;
}

/// Waits until no text of `window` is cut; the texts still cut then.
std::string waitUntilWhole(QWidget* window) {
  // The result of the wait is not used: the texts are collected once more, so a caller that
  // compares with an empty string gets the names and sizes of whatever is still cut after three
  // seconds.
  spinUntil([&] { return cutTexts(window).isEmpty(); }, 3000);
  return cutTexts(window).join(QStringLiteral(", ")).toStdString();
}

TEST_F(Dialogs, ErrorAndChoiceDialogsAnswerTheButtonPressed) {
  // The close button answers 2 unless close_result names a selection: selectionOK gives 1, while
  // maybe names nothing and gives 2 again. A choice answers its own result, given as a number or
  // by name, and 0 when it has none.
  const struct {
    const char* what;
    QStringList attributes;
    const char* press;  // a child to click, or keys after "key:"
    const char* selected;
    // Rows that leave this out go to vesk.ErrorDialog. The last row replaces it with
    // vesk.ChoiceDialog, which opens the same form.
    const char* code = "vesk.ErrorDialog";
  } cases[] = {
      {"close button",
       {"selector=ErrorDialogBase", "title=Disk full", "detail=The disk is full.", "caption=Vesk"},
       "close",
       "2"},
      {"close result by name",
       {"selector=ErrorDialogBase", "title=Saved", "close_result=selectionOK"},
       "close",
       "1"},
      {"close result that names nothing",
       {"selector=ErrorDialogBase", "title=X", "close_result=maybe"},
       "close",
       "2"},
      {"second choice by number",
       {"selector=ChoiceDialogBase", "title=Keep the changes?", "button1_title=Save", "button2_title=Discard",
        "button2_result=4"},
       "button2",
       "4"},
      {"first choice without a result",
       {"selector=ChoiceDialogBase", "button1_title=Save", "button2_title=No"},
       "button1",
       "0"},
      {"Escape closes", {"selector=ErrorDialogBase", "title=Esc"}, "key:Escape", "2"},
      {"keyboard only: Tab to the second choice, Space",
       {"selector=ChoiceDialogBase", "button1_title=One", "button2_title=Two", "button2_result=selectionYes"},
       "key:Tab Tab space",
       "3"},
      {"the handler's second name",
       {"selector=ChoiceDialogBase", "button1_title=Yes", "button1_result=selectionYes", "button2_title=No"},
       "button1",
       "3",
       "vesk.ChoiceDialog"},
  };
  for (const auto& c : cases) {
    Request request(QString::fromLatin1(c.code), c.attributes);
    // The window is found by the name of its form, which is the same for error and choice dialogs.
    // A finished row must therefore have closed its window, as the next wait could otherwise find
    // the old one.
    QWidget* window = waitForWindow(QStringLiteral("vesk_ErrorDialog"));
    ASSERT_NE(window, nullptr) << c.what;
    const QString action = QString::fromLatin1(c.press);
    // Dropping the four characters of the prefix leaves key names separated by spaces, so the
    // keyboard row presses Tab twice and then the space bar.
    if (action.startsWith(QLatin1String("key:")))
      press(window, action.mid(4));
    else
      click(window, action);
    // The reply is read after finish() has returned. A result other than 0 ends the test before
    // any values are compared.
    ASSERT_EQ(request.finish(), 0) << c.what;
    EXPECT_EQ(request.reply().value("selected_button"), c.selected) << c.what;
    EXPECT_EQ(request.reply().value("RSCD"), "0") << c.what;
  }
}

TEST_F(Dialogs, ChoicesShowTheKeyboardFocusAndReturnChoosesTheFocusedOne) {
  Request request(QStringLiteral("vesk.ErrorDialog"),
                  {"selector=ChoiceDialogBase", "title=Keep the changes?", "button1_title=Save",
                   "button1_description=Write them to the project", "button2_title=Discard",
                   "button2_description=Go back to the saved project", "button2_result=selectionNo"});
  QWidget* window = waitForWindow(QStringLiteral("vesk_ErrorDialog"));
  ASSERT_NE(window, nullptr);
  auto* second = window->findChild<QAbstractButton*>("button2");
  ASSERT_NE(second, nullptr);
  QCursor::setPos(0, 0);  // no hover light on the buttons
  spinUntil([&] { return !second->underMouse(); }, 3000);
  // The form opens on the close button, so the first Tab reaches button1 and the second button2.
  press(window, "Tab Tab");
  ASSERT_TRUE(spinUntil([&] { return second->hasFocus(); }, 3000));
  screenshot(window, "choice-dialog-focus");
  const QImage focused = second->grab().toImage();
  press(window, "Tab");
  ASSERT_TRUE(spinUntil([&] { return !second->hasFocus(); }, 3000));
  // Both pictures show the same button with the mouse elsewhere, so the focus is what differs
  // between them. The wait above keeps this grab from running before the focus has left.
  const QImage unfocused = second->grab().toImage();
  EXPECT_NE(focused, unfocused) << "the focus on a choice is not drawn";
  // shift+Tab steps back onto button2 before Return. The answer tells the buttons apart: 4 comes
  // from button2_result, while button1 without a result would give 0 and the close button 2.
  press(window, "shift+Tab Return");
  ASSERT_EQ(request.finish(), 0);
  EXPECT_EQ(request.reply().value("selected_button"), "4") << "Return answered another button";
}

TEST_F(Dialogs, AFreshChoiceDialogAnswersReturnWithTheButtonItShowsAsDefault) {
  // With its close button the form opens on it, drawn as the default, in
  // every language; without one, on the first choice, drawn as focused
  // before any key is pressed.
  for (const char* locale : {"en_US", "de_DE"}) {
    Request request(QStringLiteral("vesk.ErrorDialog"),
                    {"selector=ChoiceDialogBase", QStringLiteral("locale=%1").arg(locale), "title=Speichern?",
                     "button1_title=Speichern und schließen", "button1_result=selectionYes",
                     "button2_title=Verwerfen", "button3_title=Abbrechen", "button_count=3"});
    QWidget* window = waitForWindow(QStringLiteral("vesk_ErrorDialog"));
    ASSERT_NE(window, nullptr);
    auto* close = window->findChild<QPushButton*>("close");
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(spinUntil([&] { return close->hasFocus(); }, 3000)) << locale << ": the form opens elsewhere";
    EXPECT_TRUE(close->isDefault());
    press(window, "Return");
    ASSERT_EQ(request.finish(), 0);
    // Had Return gone to the first choice, the answer would be 3 from button1_result; 2 is the
    // close button's.
    EXPECT_EQ(request.reply().value("selected_button"), "2") << locale << ": Return answered another button";
  }
  Request request(QStringLiteral("vesk.ErrorDialog"),
                  {"selector=ChoiceDialogBase", "title=Keep the changes?", "button1_title=Save",
                   "button1_result=selectionYes", "button2_title=Discard", "enable_close=False"});
  QWidget* window = waitForWindow(QStringLiteral("vesk_ErrorDialog"));
  ASSERT_NE(window, nullptr);
  auto* first = window->findChild<QAbstractButton*>("button1");
  ASSERT_NE(first, nullptr);
  QCursor::setPos(0, 0);
  // The mouse must be off the button as well, since a hover light would alter the picture that is
  // compared below.
  ASSERT_TRUE(spinUntil([&] { return first->hasFocus() && !first->underMouse(); }, 3000));
  spinUntil([] { return false; }, 100);  // painted
  const QImage focused = first->grab().toImage();
  // Taking the focus away and grabbing again shows whether the focused look differs. The focus is
  // given back afterwards, because Return has to reach this button for the answer 3.
  first->clearFocus();
  spinUntil([] { return false; }, 100);
  EXPECT_NE(first->grab().toImage(), focused) << "the choice that Return answers is not drawn as such";
  first->setFocus(Qt::OtherFocusReason);
  press(window, "Return");
  ASSERT_EQ(request.finish(), 0);
  EXPECT_EQ(request.reply().value("selected_button"), "3");
}

/// True when `label` reads its text as markup.
bool showsMarkup(const QLabel* label) {
  // With Qt::AutoText a label decides by its content, so the same label can be plain for one text
  // and markup for another; Qt::mightBeRichText is the test Qt itself applies. A label set to
  // Qt::PlainText gives false whatever it holds.
  return label->textFormat() == Qt::RichText ||
         (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

TEST_F(Dialogs, TextsFromClientsAreShownAsPlainTextUnlessTheyAreTheStatement) {
  // Every text a client can send, holding markup; only the statement and the
  // internet-required dialog's explanation are markup by design.
  const QString markup =
      QStringLiteral("<b>bold</b> <img src=\"/nonexistent.png\"> <a href=\"https://x.invalid\">x</a>");
  const struct {
    const char* code;
    const char* form;
    QStringList keys;
  } cases[] = {
      {"vesk.ErrorDialog",
       "vesk_ErrorDialog",
       {"title", "detail", "caption", "close_title", "button1_title"}},
      {"vesk.OptionalMessageDialog", "vesk_OptionalMessageDialog", {"title", "detail", "close_title"}},
      {"kvo.MessageBox", "kvo_MessageBox", {"title", "button_0", "caption"}},
      {"vesk.PrivacyPolicyDialog", "vesk_PrivacyPolicyDialog", {"message_title_text", "license_name"}},
  };
  for (const auto& c : cases) {
    // One list of switches serves all four forms. It turns on optional parts such as the
    // description and the do-not-show box, and show_context gives the optional message a settings
    // key that no other test here uses, so a stored flag cannot suppress it.
    QStringList attributes{"selector=ErrorDialogBase", "enable_description=True", "enable_do_not_show=True",
                           "show_context=plain-text", "button_count=1"};
    for (const QString& key : c.keys) attributes << key + "=" + markup;
    Request request(QString::fromLatin1(c.code), attributes);
    QWidget* window = waitForWindow(QString::fromLatin1(c.form));
    ASSERT_NE(window, nullptr) << c.form;
    // findChildren also returns labels that are hidden in this state, so a text that would appear
    // only after a click is checked too.
    for (QLabel* label : window->findChildren<QLabel*>()) {
      if (label->objectName() == QLatin1String("message")) continue;  // the statement
      EXPECT_FALSE(showsMarkup(label)) << c.form << ": " << label->objectName().toStdString();
    }
    press(window, "Escape");
    ASSERT_EQ(request.finish(), 0) << c.form;
  }
}

TEST_F(Dialogs, AStatementNestedTooDeeplyIsShownAsPlainText) {
  // Qt's rich text takes seconds over thousands of nested blocks, on the
  // thread that serves every client; a statement of that shape is shown as text.
  const QString deep = "message_text=<html><body>" + QStringLiteral("<div>").repeated(2000) + "Deep" +
                       QStringLiteral("</div>").repeated(2000) + "</body></html>";
  const struct {
    QString statement;
    // The second row guards the other side: an ordinary statement with one link has to stay
    // markup, so a limit that is too strict fails as well as one that is missing.
    bool markup;
  } cases[] = {
      {deep, false},
      {QStringLiteral(
           "message_text=<!DOCTYPE html><html><body><p>Read the <a href=\"https://x.invalid\">terms</a>.</p>"
           "</body></html>"),
       true},
  };
  for (const auto& c : cases) {
    Request request(QStringLiteral("vesk.PrivacyPolicyDialog"), {c.statement});
    QWidget* window = waitForWindow(QStringLiteral("vesk_PrivacyPolicyDialog"));
    ASSERT_NE(window, nullptr);
    auto* message = window->findChild<QLabel*>(QStringLiteral("message"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(showsMarkup(message), c.markup) << c.statement.left(40).toStdString();
    press(window, "Escape");
    ASSERT_EQ(request.finish(), 0);
  }
}

/// Tabs `times` times round `window`: the widget that has the focus after
/// each Tab, and in `unseen` those whose look does not change when the focus
/// leaves them again. A push button is left to the style, which draws the
/// focus and the default button alike.
QStringList tabRound(QWidget* window, int times, QStringList* unseen) {
  QStringList stops;
  QPointer<QWidget> previous;
  QImage previousLook;
  // The loop presses Tab once more than it records. With two stops the third Tab adds nothing to
  // the list; it moves the focus off the second stop, so that its look without the focus can be
  // compared too.
  for (int i = 0; i <= times; ++i) {
    press(window, "Tab");
    spinUntil([] { return false; }, 100);  // painted
    QWidget* focused = QApplication::focusWidget();
    // The widget left behind is grabbed again and compared with its picture from when it had the
    // focus; equal pictures mean that the focus was not visible. Comparing the meta object exempts
    // plain QPushButton objects, while subclasses are still tested. The QPointer is null if the
    // widget has been deleted meanwhile.
    if (previous && previous->metaObject() != &QPushButton::staticMetaObject &&
        previous->grab().toImage() == previousLook)
      *unseen << previous->objectName();
    if (i == times) break;
    stops << (focused ? focused->objectName() : QStringLiteral("(none)"));
    previous = focused;
    if (focused) previousLook = focused->grab().toImage();
  }
  return stops;
}

TEST_F(Dialogs, TabReachesEachControlOnceAndEachShowsItsFocus) {
  const struct {
    const char* code;
    const char* form;
    QStringList attributes;
    // The list ends with the control that had the focus when the form opened, because the round
    // comes back to it. In the statement with two links, message stands twice: Tab stops at one
    // link and then at the other before it moves on to the button.
    QStringList stops;  // after each Tab from the first focus, once round
  } cases[] = {
      {"vesk.ErrorDialog",
       "vesk_ErrorDialog",
       {"selector=ChoiceDialogBase", "title=Keep the changes?", "detail=Two were made.", "button1_title=Save",
        "button2_title=Discard", "enable_toggle=True", "enable_description=False"},
       {"button1", "button2", "toggle", "close"}},
      {"vesk.OptionalMessageDialog",
       "vesk_OptionalMessageDialog",
       {"title=Tip", "enable_do_not_show=True", "show_context=tab-round"},
       {"do_not_show", "OK"}},
      {"kvo.MessageBox", "kvo_MessageBox", {"title=Save?", "button_1=No"}, {"button1", "button0"}},
      {"vesk.PrivacyPolicyDialog",
       "vesk_PrivacyPolicyDialog",
       {"message_text=<p>Read the <a href=\"%{privacy_link}\">statement</a> and the <a "
        "href=\"https://www.vesk.invalid/terms\">terms</a>.</p>"},
       {"decline", "message", "message", "accept"}},
      {"vesk.PrivacyPolicyDialog",
       "vesk_PrivacyPolicyDialog",
       {"message_text=<p>A statement without links.</p>"},
       {"decline", "accept"}},
      // One tab order in every language: the built-in statements of both.
      {"vesk.PrivacyPolicyDialog",
       "vesk_PrivacyPolicyDialog",
       {"locale=en_US"},
       {"decline", "message", "accept"}},
      {"vesk.PrivacyPolicyDialog",
       "vesk_PrivacyPolicyDialog",
       {"locale=de_DE"},
       {"decline", "message", "accept"}},
  };
  QCursor::setPos(0, 0);  // no hover light
  for (const auto& c : cases) {
    Request request(QString::fromLatin1(c.code), c.attributes);
    QWidget* window = waitForWindow(QString::fromLatin1(c.form));
    ASSERT_NE(window, nullptr) << c.form;
    QStringList unseen;
    // Joining the names into one string makes a failure print both orders in full, and it catches
    // a missing, doubled or swapped stop in one comparison.
    EXPECT_EQ(tabRound(window, c.stops.size(), &unseen).join(' ').toStdString(),
              c.stops.join(' ').toStdString())
        << c.form;
    EXPECT_EQ(unseen.join(' ').toStdString(), "") << c.form << ": the focus on these is not drawn";
    press(window, "Escape");
    ASSERT_EQ(request.finish(), 0) << c.form;
  }
}

/// Collects the dialog host's debug lines while it lives.
class HostLog {
 public:
  HostLog() {
    QLoggingCategory::setFilterRules(QStringLiteral("vesk.kvo.debug=true"));
    lines().clear();
    // qInstallMessageHandler takes a plain function pointer, so the lambda can capture nothing and
    // the lines go into a static list. That list outlives the object and is therefore cleared
    // first. While the handler is installed it receives Qt messages of all categories and prints
    // none of them.
    previous_ = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& line) { lines() << line; });
  }
  ~HostLog() {
    // The earlier handler comes back and the filter rule goes, so later tests log as before.
    qInstallMessageHandler(previous_);
    QLoggingCategory::setFilterRules(QString());
  }
  static QStringList& lines() {
    static QStringList seen;
    return seen;
  }

 private:
  QtMessageHandler previous_ = nullptr;
};

TEST_F(Dialogs, TheIconLogLinesNameTheImage) {
  // The log has to exist before the request is sent, or lines written while the form is set up
  // could be missed.
  HostLog log;
  Request request(QStringLiteral("vesk.ErrorDialog"), {"selector=ErrorDialogBase", "title=Logged", "icon=2"});
  QWidget* window = waitForWindow(QStringLiteral("vesk_ErrorDialog"));
  ASSERT_NE(window, nullptr);
  press(window, "Escape");
  ASSERT_EQ(request.finish(), 0);
  // contains() on a string list compares whole lines, so the wording and the spacing of the log
  // line are part of what is tested.
  EXPECT_TRUE(HostLog::lines().contains("icon found value:2")) << HostLog::lines().join('\n').toStdString();
  EXPECT_TRUE(HostLog::lines().contains("id for value:warningIcon"))
      << HostLog::lines().join('\n').toStdString();
}

TEST_F(Dialogs, ErrorDialogShowsWhatItsSwitchesSay) {
  Request request(QStringLiteral("vesk.ErrorDialog"),
                  {"selector=ChoiceDialogBase", "title=" + kLongTitle, "detail=" + kLongDetail,
                   "button1_title=Save the project somewhere else",
                   "button1_description=Choose a folder on this computer and keep working there",
                   "button2_title=Try again", "enable_description=True", "enable_toggle=True",
                   "enable_button2=False", "caption=Quillmark"});
  QWidget* window = waitForWindow(QStringLiteral("vesk_ErrorDialog"));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Quillmark");
  EXPECT_TRUE(shown(window, "button1"));
  EXPECT_TRUE(shown(window, "button2"));
  EXPECT_FALSE(shown(window, "button3"));
  EXPECT_FALSE(window->findChild<QWidget*>("button2")->isEnabled());
  EXPECT_TRUE(shown(window, "detail"));
  EXPECT_TRUE(shown(window, "toggle"));
  screenshot(window, "error-dialog-choices");
  click(window, "toggle");  // hides the detail
  EXPECT_FALSE(shown(window, "detail"));
  click(window, "toggle");
  EXPECT_TRUE(shown(window, "detail"));
  click(window, "button1");
  ASSERT_EQ(request.finish(), 0);
  // button1 carries no result of its own, so choosing it answers 0.
  EXPECT_EQ(request.reply().value("selected_button"), "0");

  // Without close button and toggle the row goes; only a choice or the window's close answers.
  Request bare(QStringLiteral("vesk.ErrorDialog"),
               {"selector=ErrorDialogBase", "title=No row", "enable_close=False", "enable_toggle=False"});
  window = waitForWindow(QStringLiteral("vesk_ErrorDialog"));
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(shown(window, "buttonWidget"));
  EXPECT_FALSE(shown(window, "button1"));
  // A window as high as its layout needs at this width has no slack left over from the hidden row.
  EXPECT_EQ(window->height(), window->heightForWidth(window->width())) << "empty space below a short text";
  EXPECT_FALSE(window->findChild<QLabel*>("icon")->pixmap(Qt::ReturnByValue).isNull());
  window->close();
  ASSERT_EQ(bare.finish(), 0);
  EXPECT_EQ(bare.reply().value("selected_button"), "2");
}

TEST_F(Dialogs, ShowingTheDetailsGrowsTheErrorDialog) {
  Request request(QStringLiteral("vesk.ErrorDialog"),
                  {"selector=ErrorDialogBase", "title=" + kLongTitle, "detail=" + kLongDetail,
                   "enable_toggle=True", "enable_description=False"});
  QWidget* window = waitForWindow(QStringLiteral("vesk_ErrorDialog"));
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(shown(window, "detail"));
  EXPECT_EQ(waitUntilWhole(window), "");
  // The folded height is taken once all texts are whole, so it is a settled value. It is used
  // twice: the window must grow beyond it with the details open and come back to exactly this
  // height when they are folded again.
  const int folded = window->height();
  screenshot(window, "error-dialog-folded");
  click(window, "toggle");
  ASSERT_TRUE(shown(window, "detail"));
  EXPECT_EQ(waitUntilWhole(window), "") << "after Show details";
  EXPECT_GT(window->height(), folded);
  screenshot(window, "error-dialog-unfolded");
  click(window, "toggle");
  EXPECT_TRUE(spinUntil([&] { return window->height() == folded; }, 3000))
      << "the window keeps the details' room";
  click(window, "close");
  ASSERT_EQ(request.finish(), 0);
}

TEST_F(Dialogs, MessageBoxButtonsKeepTheirWholeText) {
  const struct {
    const char* locale;
    QStringList buttons;
    const char* shot;
  } cases[] = {
      {"de_DE",
       {"button_0=Speichern", "button_1=Nicht speichern", "button_2=Unter neuem Namen speichern",
        "button_3=Abbrechen"},
       "message-box-four-de"},
      {"en_US", {"button_0=OK"}, "message-box-smallest"},
  };
  for (const auto& c : cases) {
    Request request(
        QStringLiteral("kvo.MessageBox"),
        QStringList{QStringLiteral("locale=") + c.locale, "title=" + kLongTitle, "icon=2"} + c.buttons);
    QWidget* window = waitForWindow(QStringLiteral("kvo_MessageBox"));
    ASSERT_NE(window, nullptr) << c.locale;
    EXPECT_EQ(waitUntilWhole(window), "") << c.locale;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
      if (!button->isVisible()) continue;
      EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    }
    screenshot(window, QString::fromLatin1(c.shot));
    press(window, "Escape");
    ASSERT_EQ(request.finish(), 0) << c.locale;
  }
}

TEST_F(Dialogs, EveryFormKeepsItsTextsWholeAtItsSmallestAndWithLongGermanTexts) {
  const QString title = QString::fromUtf8(
      "Die Änderungen am Projekt „Jahresabschluss 2026“ konnten nicht gespeichert werden, weil der "
      "Netzwerkordner nicht mehr erreichbar ist");
  const QString detail = QString::fromUtf8(
      "Prüfen Sie die Verbindung zum Netzlaufwerk und Ihre Schreibrechte. Bis Sie das Programm schließen, "
      "bleiben alle Änderungen im Arbeitsspeicher erhalten; es ist also noch nichts verloren gegangen.");
  const struct {
    const char* code;
    const char* form;
    QStringList attributes;
    const char* shot;
  } cases[] = {
      {"vesk.ErrorDialog", "vesk_ErrorDialog", {"selector=ErrorDialogBase", "title=Saved"}, "smallest-error"},
      {"vesk.ErrorDialog",
       "vesk_ErrorDialog",
       {"selector=ChoiceDialogBase", "locale=de_DE", "title=" + title, "detail=" + detail, "button_count=3",
        "enable_description=True", "enable_toggle=True",
        QString::fromUtf8("button1_title=Das Projekt in einem Ordner auf diesem Computer speichern"),
        QString::fromUtf8("button1_description=Sie arbeiten dort weiter und kopieren es später zurück"),
        QString::fromUtf8("button2_title=Erneut versuchen"), QString::fromUtf8("button3_title=Verwerfen")},
       "longest-choice-de"},
      {"vesk.OptionalMessageDialog", "vesk_OptionalMessageDialog", {"title=Tip"}, "smallest-optional"},
      {"vesk.OptionalMessageDialog",
       "vesk_OptionalMessageDialog",
       {"locale=de_DE", "title=" + title, "detail=" + detail, "enable_description=True",
        "enable_do_not_show=True", "show_context=longest"},
       "longest-optional-de"},
      {"vesk.PleaseWaitDialog",
       "vesk_PleaseWaitDialog",
       {"waiting=True", "locale=de_DE", "enable_esckey_close=True"},
       "please-wait-de"},
      {"kvo.MessageBox",
       "kvo_MessageBox",
       {"locale=de_DE", "title=" + title + ". " + detail},
       "longest-message-de"},
  };
  for (const auto& c : cases) {
    Request request(QString::fromLatin1(c.code), c.attributes);
    QWidget* window = waitForWindow(QString::fromLatin1(c.form));
    ASSERT_NE(window, nullptr) << c.shot;
    EXPECT_EQ(waitUntilWhole(window), "") << c.shot;
    // frameGeometry includes the title bar and borders, which have to fit as well; the client area
    // alone could fit while the title bar lies off the screen.
    EXPECT_TRUE(window->screen()->availableGeometry().contains(window->frameGeometry())) << c.shot;
    screenshot(window, QString::fromLatin1(c.shot));
    // Escape answers 2 in all of these forms. The row of the wait window sends
    // enable_esckey_close=True for this.
    press(window, "Escape");
    ASSERT_EQ(request.finish(), 0) << c.shot;
    EXPECT_EQ(request.reply().value("selected_button"), "2") << c.shot;
  }
}

TEST_F(Dialogs, ATextTallerThanTheScreenScrollsAndTheButtonsStayInSight) {
  QString huge;
  for (int i = 0; i < 60; ++i) huge += kLongDetail + " ";
  const struct {
    const char* code;
    const char* form;
    QStringList attributes;
    const char* button;
  } cases[] = {
      {"kvo.MessageBox", "kvo_MessageBox", {"title=" + huge}, "button0"},
      {"vesk.ErrorDialog",
       "vesk_ErrorDialog",
       {"selector=ErrorDialogBase", "title=Too long", "detail=" + huge},
       "close"},
      {"vesk.OptionalMessageDialog",
       "vesk_OptionalMessageDialog",
       {"title=Too long", "detail=" + huge, "enable_description=True"},
       "OK"},
  };
  for (const auto& c : cases) {
    Request request(QString::fromLatin1(c.code), c.attributes);
    QWidget* window = waitForWindow(QString::fromLatin1(c.form));
    ASSERT_NE(window, nullptr) << c.form;
    spinUntil([] { return false; }, 200);
    EXPECT_TRUE(window->screen()->availableGeometry().contains(window->frameGeometry()))
        << c.form << " is " << window->frameGeometry().height() << " high";
    auto* button = window->findChild<QWidget*>(QString::fromLatin1(c.button));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(window->rect().contains(QRect(button->mapTo(window, QPoint()), button->size()))) << c.form;
    auto* area = window->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr) << c.form;
    QScrollBar* bar = area->verticalScrollBar();
    EXPECT_TRUE(bar->isVisible()) << c.form;
    // The keyboard reaches the end of the text.
    for (int i = 0; i < 6 && !area->hasFocus(); ++i) press(window, "Tab");
    // Both key loops have an upper limit, so a form that never gives the scroll area the focus, or
    // never reaches the end, fails a check instead of hanging the test. Next is the X name of the
    // Page Down key.
    ASSERT_TRUE(area->hasFocus()) << c.form;
    for (int i = 0; i < 60 && bar->value() < bar->maximum(); ++i) press(window, "Next");
    EXPECT_EQ(bar->value(), bar->maximum()) << c.form;
    screenshot(window, QStringLiteral("taller-than-the-screen-%1").arg(QString::fromLatin1(c.form)));
    press(window, "Escape");
    ASSERT_EQ(request.finish(), 0) << c.form;
  }
}

TEST_F(Dialogs, AScrollBarShownWhileADialogGrowsGoesOnceEverythingFits) {
  // Showing the details, the texts are taller than the window for a moment
  // and the scroll bar narrows them: a choice title that wraps only beside
  // the bar must not keep it once the window has grown.
  const QStringList choices{"title=Your license has expired",
                            "button1_description=You will find the key in the mail that came with it",
                            "button2_title=Buy a license",
                            "button2_description=Opens the store in your browser, where you can buy one",
                            "button3_title=Continue in the free edition",
                            "button3_description=Some tools stay locked until you enter a key",
                            "button_count=3",
                            "detail=" + kLongDetail,
                            "enable_toggle=True",
                            "enable_description=False",
                            "selector=ChoiceDialogBase"};
  QString title;
  {
    Request request(QStringLiteral("vesk.ErrorDialog"), choices + QStringList{"button1_title=Enter a key"});
    QWidget* window = waitForWindow(QStringLiteral("vesk_ErrorDialog"));
    ASSERT_NE(window, nullptr);
    auto* link = window->findChild<KVOCommandLinkButton*>("button1");
    auto* area = window->findChild<QScrollArea*>();
    ASSERT_TRUE(link && area);
    spinUntil([] { return false; }, 100);
    const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
    // A button that is never shown stands in for the real one while titles are tried. It takes
    // over the font, icon, icon size and description, as the height can depend on them.
    KVOCommandLinkButton probe;
    probe.setFont(link->font());
    probe.setIcon(link->icon());
    probe.setIconSize(link->iconSize());
    probe.setDescription(link->description());
    const int width = link->width();
    // Taken before the probe has a title. A candidate that needs more than this height at the full
    // width has gone on to a second line.
    const int oneLine = probe.heightForWidth(width);
    // One line at the link's width, two beside a scroll bar.
    for (int digits = 1; digits < 40 && title.isEmpty(); ++digits) {
      const QString candidate =
          QStringLiteral("Enter the key of your copy %1").arg(QString(digits, QLatin1Char('8')));
      probe.setTitle(candidate);
      // The order of the two tests matters. With a link 400 wide and a bar of 16, the title wanted
      // fits into 400 but not into 384. Candidates grow by one digit at a time; one that already
      // wraps at 400 ends the search, since longer ones wrap there too.
      if (probe.heightForWidth(width) > oneLine) break;
      if (probe.heightForWidth(width - bar) > oneLine) title = candidate;
    }
    press(window, "Escape");
    ASSERT_EQ(request.finish(), 0);
  }
  // The title depends on the fonts and style in use, so the search may come up empty. Without such
  // a title the check on the scroll bar would prove nothing.
  ASSERT_FALSE(title.isEmpty()) << "no title wraps only beside a scroll bar";
  Request request(QStringLiteral("vesk.ErrorDialog"), choices + QStringList{"button1_title=" + title});
  QWidget* window = waitForWindow(QStringLiteral("vesk_ErrorDialog"));
  ASSERT_NE(window, nullptr);
  auto* area = window->findChild<QScrollArea*>();
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(waitUntilWhole(window), "");
  click(window, "toggle");
  ASSERT_TRUE(shown(window, "detail"));
  EXPECT_EQ(waitUntilWhole(window), "") << "after Show details";
  EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << "the dialog scrolls with room on the screen";
  // The keyboard reaches the last choice with the question in sight.
  auto* last = window->findChild<QWidget*>("button3");
  ASSERT_NE(last, nullptr);
  for (int i = 0; i < 6 && !last->hasFocus(); ++i) press(window, "Tab");
  ASSERT_TRUE(last->hasFocus());
  auto* question = window->findChild<QWidget*>("formTitle");
  ASSERT_NE(question, nullptr);
  EXPECT_TRUE(
      area->viewport()->rect().contains(QRect(question->mapTo(area->viewport(), QPoint()), question->size())))
      << "Tab scrolled the question out of sight";
  screenshot(window, "choice-title-beside-a-scroll-bar");
  press(window, "Escape");
  ASSERT_EQ(request.finish(), 0);
}

TEST_F(Dialogs, ALongChoiceTitleWrapsInsteadOfBeingCut) {
  // Drawn without a dialog or the host: the button gets a width of 300 and the height it asks for
  // itself, then it is painted into an image. That tests the height calculation and the drawing
  // against each other.
  KVOCommandLinkButton button;
  button.setTitle(QStringLiteral("I already have a new license and would like to enter its key right now"));
  button.resize(300, button.heightForWidth(300));
  const QImage image = button.grab().toImage();
  // First and last row that hold a dark pixel, found from top to bottom. Ten columns at either
  // side are skipped, so a frame there does not count; a gray value under 100 counts as ink, and
  // the first hit in a row is enough.
  int firstInk = -1, lastInk = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 10; x < image.width() - 10; ++x)
      if (qGray(image.pixel(x, y)) < 100) {
        if (firstInk < 0) firstInk = y;
        lastInk = y;
        break;
      }
  QFont bold = button.font();
  bold.setBold(true);
  ASSERT_GE(firstInk, 0) << "no title drawn";
  // With no description set, ink that spans more than the height of one bold line means that the
  // title has wrapped.
  EXPECT_GT(lastInk - firstInk, QFontMetrics(bold).height()) << "the title stays on one line";
  EXPECT_LT(lastInk, image.height() - 4) << "the title runs out of the button";
}

TEST_F(Dialogs, GermanFormsWithLongTexts) {
  Request error(
      QStringLiteral("vesk.ErrorDialog"),
      {"selector=ErrorDialogBase", "locale=de_DE", "caption=Quillmark",
       QString::fromUtf8("title=Das Projekt konnte nicht gespeichert werden, weil der Ordner über das "
                         "Netzwerk nicht mehr erreichbar ist"),
       QString::fromUtf8("detail=Prüfen Sie, ob das Netzlaufwerk verbunden ist und Sie noch darauf "
                         "schreiben dürfen, und speichern Sie dann erneut."),
       "enable_toggle=True"});
  QWidget* window = waitForWindow(QStringLiteral("vesk_ErrorDialog"));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->findChild<QAbstractButton*>("close")->text(), QString::fromUtf8("Schließen"));
  // The label says what a click will do: the details are showing when the dialog opens, so it
  // offers to hide them.
  EXPECT_EQ(window->findChild<QAbstractButton*>("toggle")->text(), "Details ausblenden");
  screenshot(window, "error-dialog-de");
  press(window, "Return");  // the close button, where the form opens
  ASSERT_EQ(error.finish(), 0);
  EXPECT_EQ(error.reply().value("selected_button"), "2");

  Request box(QStringLiteral("kvo.MessageBox"), {"locale=de_DE", "title=" + kLongDetail});
  window = waitForWindow(QStringLiteral("kvo_MessageBox"));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Quillmark-Konsole");
  screenshot(window, "message-box-de");
  press(window, "Return");
  ASSERT_EQ(box.finish(), 0);
}

TEST_F(Dialogs, MessageBoxAnswersTheButtonAndItsIndex) {
  Request plain(QStringLiteral("kvo.MessageBox"), {"title=Only a title"});
  QWidget* window = waitForWindow(QStringLiteral("kvo_MessageBox"));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Quillmark Console");
  EXPECT_TRUE(shown(window, "button0"));
  for (const char* hidden : {"icon", "button1_widget", "button2_widget", "button3_widget"})
    EXPECT_FALSE(shown(window, hidden));
  screenshot(window, "message-box");
  press(window, "Return");
  ASSERT_EQ(plain.finish(), 0);
  EXPECT_EQ(plain.reply().value("selected_button"), "1");
  EXPECT_EQ(plain.reply().value("button_index"), "0");

  // The button numbers leave a gap: button_0 and button_2 are sent, button_1 is not. Its widget
  // stays hidden, and the reply counts by the request's numbers, so the second visible button
  // answers index 2, not 1.
  Request three(QStringLiteral("kvo.MessageBox"),
                {"title=Replace the file?", "button_0=Replace", "button_2=Keep both",
                 "button_2_result=selectionNo", "focus_button_index=2", "icon=4"});
  window = waitForWindow(QStringLiteral("kvo_MessageBox"));
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(shown(window, "icon"));
  EXPECT_FALSE(shown(window, "button1_widget"));
  EXPECT_TRUE(shown(window, "button2_widget"));
  EXPECT_TRUE(window->findChild<QWidget*>("button2")->hasFocus());
  press(window, "space");
  ASSERT_EQ(three.finish(), 0);
  EXPECT_EQ(three.reply().value("selected_button"), "4");
  EXPECT_EQ(three.reply().value("button_index"), "2");

  Request closed(QStringLiteral("kvo.MessageBox"), {"title=Close me"});
  window = waitForWindow(QStringLiteral("kvo_MessageBox"));
  ASSERT_NE(window, nullptr);
  window->close();
  ASSERT_EQ(closed.finish(), 0);
  EXPECT_EQ(closed.reply().value("selected_button"), "2");
  // Closing the window chooses no button. The reply then has the answer 2 but no button_index at
  // all, which lets a client tell it from button 0.
  EXPECT_FALSE(closed.reply().contains("button_index"));

  // The plain variant for tests of the pipe leaves the focus where the form has it.
  const struct {
    const char* code;
    // The index in the reply shows where the focus was, because Return chooses the focused button.
    // Both requests ask for button 1; kvo.MessageBox obeys, and kvo.TestInternal answers 0.
    const char* index;
  } focus[] = {{"kvo.MessageBox", "1"}, {"kvo.TestInternal", "0"}};
  for (const auto& c : focus) {
    Request request(QString::fromLatin1(c.code),
                    {"title=Which button has the focus?", "button_1=Second", "focus_button_index=1"});
    window = waitForWindow(QStringLiteral("kvo_MessageBox"));
    ASSERT_NE(window, nullptr) << c.code;
    EXPECT_TRUE(shown(window, "button1_widget")) << c.code;
    press(window, "Return");
    ASSERT_EQ(request.finish(), 0) << c.code;
    EXPECT_EQ(request.reply().value("button_index"), c.index) << c.code;
  }
}

TEST_F(Dialogs, IntrospectionListsTheMethodsAndTheMessageBoxSelector) {
  const struct {
    const char* code;
    const char* method;
    QStringList methods;
    const char* selectors;  // null: no "selectors"
  } cases[] = {
      {"kvo.index", "MessageBox", {"MessageBox", "TestInternal", "SorrelSignOnDialog"}, "MessageBox"},
      {"kvo.index", "TestInternal", {"MessageBox"}, nullptr},
      {"vesk.index",
       "ErrorDialog",
       {"ErrorDialog", "ChoiceDialog", "PrivacyPolicyDialog", "PleaseWaitDialog", "OptionalMessageDialog",
        "TestInternal"},
       nullptr},
  };
  for (const auto& c : cases) {
    Request request(QString::fromLatin1(c.code), {QStringLiteral("method=") + c.method});
    ASSERT_EQ(request.finish(), 0) << c.code;
    const QStringList methods = request.reply().value("methods").split(',');
    // Looks for the expected names instead of comparing the whole list, so a method added later
    // does not break the test. The name checked after the loop has the form of a click handler and
    // must not be offered as a method.
    for (const QString& method : c.methods)
      EXPECT_TRUE(methods.contains(method)) << c.code << " " << method.toStdString();
    EXPECT_FALSE(methods.contains("button1_clicked")) << c.code;
    if (c.selectors)
      EXPECT_EQ(request.reply().value("selectors"), c.selectors) << c.code << " " << c.method;
    else
      EXPECT_FALSE(request.reply().contains("selectors")) << c.code << " " << c.method;
  }
}

TEST_F(Dialogs, OptionalMessageRemembersDoNotShowPerContext) {
  const QStringList attributes{"enable_do_not_show=True", "title=Tip", "detail=You can drag files here.",
                               "show_context=drag-tip"};
  Request first(QStringLiteral("vesk.OptionalMessageDialog"), attributes);
  QWidget* window = waitForWindow(QStringLiteral("vesk_OptionalMessageDialog"));
  ASSERT_NE(window, nullptr);
  screenshot(window, "optional-message");
  click(window, "do_not_show");
  EXPECT_TRUE(window->findChild<QCheckBox*>("do_not_show")->isChecked());
  click(window, "OK");
  ASSERT_EQ(first.finish(), 0);
  EXPECT_EQ(first.reply().value("selected_button"), "1");
  // show_context is the name of the settings key, and Tarnwick and KVO are the organization and
  // application used when the request names no others. Reading the settings here shows that the
  // tick was stored, not just kept in the host's memory.
  EXPECT_TRUE(
      QSettings(QSettings::NativeFormat, QSettings::UserScope, "Tarnwick", "KVO").value("drag-tip").toBool());

  Request again(QStringLiteral("vesk.OptionalMessageDialog"), attributes);
  // No click is sent for this request: the stored flag answers it. 5 is the code of
  // selectionNotShown, so a client can tell an unshown dialog from OK, which is 1, or a close,
  // which is 2.
  ASSERT_EQ(again.finish(), 0);
  EXPECT_EQ(again.reply().value("selected_button"), "5");
  EXPECT_EQ(kvotest::visibleWindows("vesk_OptionalMessageDialog"), 0);

  // Another context has its own flag; a set flag without enable_do_not_show still shows.
  for (const QStringList& shownAttributes :
       {QStringList{"enable_do_not_show=True", "show_context=other", "title=Other"},
        QStringList{"show_context=drag-tip", "title=Not suppressible"}}) {
    Request request(QStringLiteral("vesk.OptionalMessageDialog"), shownAttributes);
    window = waitForWindow(QStringLiteral("vesk_OptionalMessageDialog"));
    ASSERT_NE(window, nullptr);
    press(window, "Escape");
    ASSERT_EQ(request.finish(), 0);
    EXPECT_EQ(request.reply().value("selected_button"), "2");
  }

  // The keyboard alone: Tab to the box, Space ticks it, Return answers OK.
  Request keys(QStringLiteral("vesk.OptionalMessageDialog"),
               {"enable_do_not_show=True", "show_context=keys", "title=Keyboard"});
  window = waitForWindow(QStringLiteral("vesk_OptionalMessageDialog"));
  ASSERT_NE(window, nullptr);
  // Space ticks the box without moving the focus off it, and Return is then answered by OK
  // although the box still has the focus.
  press(window, "Tab space Return");
  ASSERT_EQ(keys.finish(), 0);
  EXPECT_EQ(keys.reply().value("selected_button"), "1");
  EXPECT_TRUE(
      QSettings(QSettings::NativeFormat, QSettings::UserScope, "Tarnwick", "KVO").value("keys").toBool());

  // A settings location from the request that leaves the settings folder is not used.
  Request evil(QStringLiteral("vesk.OptionalMessageDialog"),
               {"enable_do_not_show=True", "settings_org=..", "settings_app=../../escaped", "title=Evil"});
  window = waitForWindow(QStringLiteral("vesk_OptionalMessageDialog"));
  ASSERT_NE(window, nullptr);
  click(window, "do_not_show");
  click(window, "OK");
  ASSERT_EQ(evil.finish(), 0);
  EXPECT_FALSE(QFile::exists(QDir::home().filePath("escaped.conf")));
  EXPECT_FALSE(QFile::exists(QDir::home().filePath(".config/../escaped.conf")));
}

// The flag's file may be the host product's own settings file. Qt's settings
// reader turns "@Variant(...)" into the type it names, and this damaged one
// crashes it: the file counts as holding no flag and is never written over.
TEST_F(Dialogs, OptionalMessageLeavesASettingsFileWithAStoredVariantAlone) {
  const QString path = QSettings(QSettings::NativeFormat, QSettings::UserScope, "Tarnwick", "KVO").fileName();
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  // The file does hold variant-tip=true, which would suppress the dialog if the file were read.
  // The window that opens below is thus the proof that it was not used. The doubled backslashes
  // put the escape sequences into the file as text, for a settings reader to interpret.
  const QByteArray damaged =
      "[General]\nvariant-tip=true\nwindow=@Variant(\\0\\0\\0G\\x7f\\xff\\xff\\xff)\nproduct=kept\n";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(damaged);
  file.close();

  Request request(QStringLiteral("vesk.OptionalMessageDialog"),
                  {"enable_do_not_show=True", "show_context=variant-tip", "title=Tip"});
  QWidget* window = waitForWindow(QStringLiteral("vesk_OptionalMessageDialog"));
  ASSERT_NE(window, nullptr);
  click(window, "do_not_show");
  click(window, "OK");
  ASSERT_EQ(request.finish(), 0);
  EXPECT_EQ(request.reply().value("selected_button"), "1");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // A byte-for-byte comparison after the box was ticked and OK pressed: the answer is still 1, but
  // the flag is not stored, and other entries such as product=kept stay as they were.
  EXPECT_EQ(file.readAll(), damaged);
  file.close();
  // Other tests store their flags in the same file, so the damaged one must not stay behind.
  QFile::remove(path);
}

TEST_F(Dialogs, OneWaitWindowThatKeepsItsAnimationWhenReopened) {
  Request opener(QStringLiteral("vesk.PleaseWaitDialog"), {"waiting=True", "enable_esckey_close=True"});
  QWidget* window = waitForWindow(QStringLiteral("vesk_PleaseWaitDialog"));
  ASSERT_NE(window, nullptr);
  Request raise(QStringLiteral("vesk.PleaseWaitDialog"), {"waiting=True"}, false);
  EXPECT_EQ(raise.finish(), 0);
  spinUntil([] { return false; }, 100);
  EXPECT_EQ(kvotest::visibleWindows("vesk_PleaseWaitDialog"), 1);
  EXPECT_EQ(window->windowTitle(), " ");
  screenshot(window, "please-wait");
  press(window, "Escape");
  ASSERT_EQ(opener.finish(), 0);
  EXPECT_EQ(opener.reply().value("selected_button"), "2");

  // Closed and at once reopened (both requests read in one go): the new
  // window keeps the animation when the old one goes.
  Request open1(QStringLiteral("vesk.PleaseWaitDialog"), {"waiting=True"}, false);
  QWidget* old = waitForWindow(QStringLiteral("vesk_PleaseWaitDialog"));
  ASSERT_NE(old, nullptr);
  // The QPointer turns null when the old window is deleted. That is how the test knows that the
  // window it finds afterwards is the new one.
  QPointer<QWidget> oldWindow(old);
  std::thread client([] {
    auto session = KVORef<KVOPipeSession>::adopt(KVOPipeNamedConduit::connect(Host::prefix()));
    for (const char* waiting : {"False", "True"}) {
      auto packet = KVORef<KVOPipePacket>::adopt(new KVOPipePacket(QStringLiteral("vesk.PleaseWaitDialog")));
      packet->setAttribute(QStringLiteral("waiting"), QString::fromLatin1(waiting));
      session->post(packet.get());
    }
  });
  // Joining blocks the thread that serves the host, so neither packet is handled until both have
  // been posted. With a spinUntil in place of the join, the host could finish closing before it
  // reads the second one.
  client.join();
  ASSERT_TRUE(spinUntil([&] { return oldWindow.isNull(); }));
  window = waitForWindow(QStringLiteral("vesk_PleaseWaitDialog"));
  ASSERT_NE(window, nullptr);
  QLabel* icon = window->findChild<QLabel*>("waitIcon");
  ASSERT_NE(icon, nullptr);
  ASSERT_NE(icon->movie(), nullptr);
  // The new window was opened while the old one was still being taken down. A movie that has
  // stopped, or none at all, would mean that the old window took the animation with it.
  EXPECT_EQ(icon->movie()->state(), QMovie::Running);
  Request close(QStringLiteral("vesk.PleaseWaitDialog"), {"waiting=False"});
  ASSERT_EQ(close.finish(), 0);
  // Closing the wait window answers with no attributes at all, not even an RSCD.
  EXPECT_TRUE(close.reply().isEmpty());
  EXPECT_TRUE(spinUntil([] { return kvotest::visibleWindows("vesk_PleaseWaitDialog") == 0; }));
}

TEST_F(Dialogs, AWaitWindowLeavesTheClientsNextDialogAlone) {
  // One client: a wait window, then an error dialog on the same connection,
  // then the wait window's end, which must not take the error dialog with it.
  auto session = KVORef<KVOPipeSession>::adopt(KVOPipeNamedConduit::connect(Host::prefix()));
  ASSERT_TRUE(session);
  // Posts a packet on the shared session without waiting for an answer, so several requests of one
  // client can be open together.
  const auto post = [&](const char* code, std::initializer_list<std::pair<const char*, const char*>> values) {
    auto packet = KVORef<KVOPipePacket>::adopt(new KVOPipePacket(QString::fromLatin1(code)));
    for (const auto& value : values)
      packet->setAttribute(QString::fromLatin1(value.first), QString::fromLatin1(value.second));
    return session->post(packet.get());
  };
  ASSERT_TRUE(post("vesk.PleaseWaitDialog", {{"waiting", "True"}}));
  QPointer<QWidget> wait = waitForWindow(QStringLiteral("vesk_PleaseWaitDialog"));
  ASSERT_FALSE(wait.isNull());
  ASSERT_TRUE(post("vesk.ErrorDialog", {{"selector", "ErrorDialogBase"}, {"title", "Busy"}}));
  QPointer<QWidget> error = waitForWindow(QStringLiteral("vesk_ErrorDialog"));
  ASSERT_FALSE(error.isNull());
  // Qt deletes a window's children along with it, so an error dialog parented to the wait window
  // would vanish when that one is deleted.
  EXPECT_EQ(error->parentWidget(), nullptr) << "the error dialog opened over the wait window";

  ASSERT_TRUE(post("vesk.PleaseWaitDialog", {{"waiting", "False"}}));
  ASSERT_TRUE(spinUntil([&] { return wait.isNull(); }));
  // The extra time lets a delayed deletion happen, so the checks below do not pass just because
  // they ran too soon.
  spinUntil([] { return false; }, 100);
  ASSERT_FALSE(error.isNull()) << "the error dialog went with the wait window, answered for nobody";
  EXPECT_TRUE(error->isVisible());
  click(error, "close");
  EXPECT_TRUE(spinUntil([&] { return error.isNull() || !error->isVisible(); }));
}

TEST_F(Dialogs, FormsOpenByNameOnlyFromTheLibraryAndTheHelpFormCloses) {
  Request help(QStringLiteral("vesk.vesk_HelpDialog"),
               {"caption=Help", "text=<h2>Shortcuts</h2><p>Ctrl+S saves.</p>"}, false);
  // finish() returns while the help window is still open; this request does not wait for the user,
  // unlike the dialogs that answer with a button.
  EXPECT_EQ(help.finish(), 0);
  QWidget* window = waitForWindow(QStringLiteral("vesk_HelpDialog"));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), "Help");
  screenshot(window, "help");
  click(window, "closeDialog");
  EXPECT_TRUE(spinUntil([] { return kvotest::visibleWindows("vesk_HelpDialog") == 0; }));
  // The keyboard alone: Return closes it at once.
  Request again(QStringLiteral("vesk.vesk_HelpDialog"), {"caption=Help", "text=<p>Ctrl+S saves.</p>"}, false);
  EXPECT_EQ(again.finish(), 0);
  window = waitForWindow(QStringLiteral("vesk_HelpDialog"));
  ASSERT_NE(window, nullptr);
  press(window, "Return");
  EXPECT_TRUE(spinUntil([] { return kvotest::visibleWindows("vesk_HelpDialog") == 0; }, 3000))
      << "Return went to "
      << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");

  // A form nested deeper than any form may be never reaches the form reader;
  // one nested deep within the bound opens.
  Request nested(QStringLiteral("vesk.kvotest_NestedForm"), {}, false);
  EXPECT_EQ(nested.finish(), 0);
  EXPECT_TRUE(spinUntil([] { return kvotest::visibleWindows("kvotest_NestedForm") == 1; }));
  // An unknown name, a path that climbs out, a resource path and a form that is nested too deeply
  // end the same way: the requester finishes with 1 and the reply carries RSCD 1.
  for (const char* code : {"vesk.NoSuchForm", "vesk.../../etc/passwd", "vesk.:/forms/vesk_HelpDialog",
                           "vesk.kvotest_DeepForm"}) {
    Request missing(QString::fromLatin1(code), {});
    EXPECT_EQ(missing.finish(), 1) << code;
    EXPECT_EQ(missing.reply().value("RSCD"), "1") << code;
  }
}

TEST_F(Dialogs, ClosingAFormAnswersTheFormOpenedOverIt) {
  // This flag is atomic because the main thread polls it while the client runs. The two plain
  // variables after it are written before the flag is set and read after the join.
  std::atomic<bool> done{false};
  bool ok = false;
  QVariantMap childAnswer;
  std::thread client([&] {
    auto session = KVORef<KVOPipeSession>::adopt(KVOPipeNamedConduit::connect(Host::prefix()));
    auto parent = KVORef<KVOPipePacket>::adopt(new KVOPipePacket(QStringLiteral("vesk.ErrorDialog")));
    parent->setAttribute(QStringLiteral("title"), QStringLiteral("Parent"));
    session->post(parent.get());
    while (kvotest::visibleWindows("vesk_ErrorDialog") == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto child = KVORef<KVOPipePacket>::adopt(new KVOPipePacket(QStringLiteral("vesk.ErrorDialog")));
    child->setAttribute(QStringLiteral("title"), QStringLiteral("Child"));
    auto response = KVORef<KVOPipePacket>::adopt(new KVOPipePacket);
    ok = session->send(child.get(), response.get(), 20000);
    childAnswer = response->attributeMap();
    done = true;
  });
  ASSERT_TRUE(spinUntil([] { return kvotest::visibleWindows("vesk_ErrorDialog") == 2; }));
  QWidget* parentWindow = nullptr;
  // Both windows have the same object name. The child was opened over the first form and has it as
  // its parent widget, so the one without a parent is the window to close.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == "vesk_ErrorDialog" && widget->isVisible() && !widget->parentWidget())
      parentWindow = widget;
  ASSERT_NE(parentWindow, nullptr);
  parentWindow->close();
  // Events are handled until the client has its answer, and the join comes after that. Joining
  // first would block the thread that has to close the forms and send the answer the client is
  // waiting for.
  EXPECT_TRUE(spinUntil([&] { return done.load(); }));
  client.join();
  EXPECT_TRUE(ok);
  // The child was never clicked: it goes with its parent and still answers 2, the code for a
  // close.
  EXPECT_EQ(childAnswer.value("selected_button").toLongLong(), 2);
}

TEST_F(Dialogs, AClientThatGoesAwayWhileItsFormIsOpenHarmsNothing) {
  Request gone(QStringLiteral("kvo.MessageBox"), {"title=Nobody waits for me"});
  QWidget* window = waitForWindow(QStringLiteral("kvo_MessageBox"));
  ASSERT_NE(window, nullptr);
  // The requester ends while its form is open. The form stays, and the click on its button then
  // produces an answer for a connection that is gone.
  gone.kill();
  spinUntil([] { return false; }, 100);
  click(window, "button0");
  EXPECT_TRUE(spinUntil([] { return kvotest::visibleWindows("kvo_MessageBox") == 0; }));
  Request next(QStringLiteral("kvo.MessageBox"), {"title=Still serving"});
  window = waitForWindow(QStringLiteral("kvo_MessageBox"));
  ASSERT_NE(window, nullptr);
  click(window, "button0");
  ASSERT_EQ(next.finish(), 0);
  EXPECT_EQ(next.reply().value("selected_button"), "1");
}

TEST_F(Dialogs, AFormComesInFrontOfTheClientWindowThatAskedForIt) {
  // The user clicks in the client, which asks for a dialog: the dialog must
  // take the focus from the window the user has just used.
  namespace tb = vesk::testbench;
  tb::ChildProcess::Options options;
  // The client reports over its standard output: first a line with its window, later one with the
  // answer. Without the pipe readLine would have nothing to read.
  options.pipeStdout = true;
  tb::ChildProcess client(
      {KVOHOST_WINDOW_CLIENT, Host::prefix().toStdString(), "kvo.MessageBox", "title=In front of my client"},
      options);
  const std::string ready = client.readLine(tb::Milliseconds(30000)).value_or("ended");
  // rfind with position 0 tests for a prefix. If no line came within 30 seconds the text is the
  // word ended, which fails here before substr and stoul would be applied to it.
  ASSERT_EQ(ready.rfind("ready ", 0), 0u) << ready;
  const auto clientWindow = static_cast<vesk::platform::WindowId>(std::stoul(ready.substr(6)));
  vesk::platform::WindowSystem windows;
  ASSERT_TRUE(spinUntil([&] {
    windows.activate(clientWindow);
    return windows.activeWindow() == clientWindow;
  }));
  kvotest::clickWindow(clientWindow);

  QWidget* window = waitForWindow(QStringLiteral("kvo_MessageBox"));
  ASSERT_NE(window, nullptr);
  const auto own = static_cast<vesk::platform::WindowId>(window->winId());
  EXPECT_TRUE(spinUntil([&] { return windows.activeWindow() == own; }, 5000))
      << "the client's window kept the focus";
  // The user goes back to the client while the dialog is open: the dialog stays above it.
  kvotest::clickWindow(clientWindow, 10);
  const auto stacking = [] {
    const tb::ProgramResult listed =
        tb::runProgram({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}, tb::Milliseconds(5000));
    std::vector<unsigned long> order;  // bottom first
    // The output has the ids after a # sign, in hexadecimal and separated by commas: # 0x1a, 0x2b
    // yields 26 and 43.
    const QString text = QString::fromStdString(listed.out);
    for (const QString& id : text.mid(text.indexOf('#') + 1).split(',', Qt::SkipEmptyParts))
      order.push_back(id.trimmed().toULong(nullptr, 16));
    return order;
  };
  spinUntil([&] { return windows.activeWindow() == clientWindow; }, 5000);
  const std::vector<unsigned long> order = stacking();
  const auto position = [&](unsigned long id) {
    return std::find(order.begin(), order.end(), id) - order.begin();
  };
  // A larger index means nearer to the top, so the dialog has to come after its client although
  // the client has just been clicked.
  EXPECT_GT(position(own), position(clientWindow)) << "the dialog went behind its client";
  click(window, "button0");
  ASSERT_TRUE(spinUntil([&] { return !client.running(); }));
  EXPECT_EQ(client.readLine(tb::Milliseconds(5000)).value_or("none"), "selected_button=1");
}

TEST_F(Dialogs, ClientCallsWorkFromTheGuiThreadAndFromAnother) {
  // -100 stands for no answer yet; it is none of the codes a dialog returns here, so the loop can
  // wait for it to change.
  std::atomic<int> fromThread{-100};
  std::thread worker([&] { fromThread = kvoMessageBox("From a thread", "Caption", 3, "OK", 1); });
  QWidget* window = waitForWindow(QStringLiteral("kvo_MessageBox"));
  ASSERT_NE(window, nullptr);
  click(window, "button0");
  // The worker blocks in its call until the host, served by this thread, has answered. So the
  // events are handled first and the join follows once the value has arrived.
  ASSERT_TRUE(spinUntil([&] { return fromThread.load() != -100; }));
  worker.join();
  EXPECT_EQ(fromThread.load(), 1);

  // On the GUI thread the call waits in a nested loop; a timer answers from inside it.
  QTimer::singleShot(0, [] {
    // This runs inside the nested loop of the call below. If the expected window does not turn up
    // in 30 seconds the pointer is null and nothing is clicked.
    QWidget* open = waitForWindow(QStringLiteral("vesk_ErrorDialog"), 30000);
    if (open) click(open, "close");
    for (QWidget* widget : QApplication::topLevelWidgets())  // never leave the call waiting
      if (widget->objectName() == "vesk_ErrorDialog" && widget->isVisible()) widget->close();
  });
  EXPECT_EQ(kvoErrorDialog("From the GUI thread", "Caption", "Detail", 0, "ErrorDialogBase", ""), 2);

  // The license, error code, message and days reach the dictionary's texts.
  struct Seen {
    QString title, close, choice;
  };
  // Schedules the answer before the call that needs it, as that call blocks. The timer reads the
  // texts first and clicks afterwards, since the click closes the form. It writes through a
  // pointer to a local of the test, which must stay alive until the blocking call has returned.
  const auto answerWith = [](const char* child, Seen* seen) {
    QTimer::singleShot(0, [child, seen] {
      QWidget* open = waitForWindow(QStringLiteral("vesk_ErrorDialog"), 30000);
      if (open) {
        seen->title = open->findChild<QLabel*>("formTitle")->text();
        seen->close = open->findChild<QAbstractButton*>("close")->text();
        seen->choice = open->findChild<QAbstractButton*>("button1")->text();
        click(open, QString::fromLatin1(child));
      }
      for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "vesk_ErrorDialog" && widget->isVisible()) widget->close();
    });
  };
  auto texts = KVORef<KVODictionary>::adopt(new KVODictionary);
  texts->set(QStringLiteral("title"),
             QStringLiteral("%{license_name}: %{message} (%{error_code}, %{num_days})"));
  texts->set(QStringLiteral("button1_title"), QStringLiteral("Renew %{license_name}"));
  texts->set(QStringLiteral("button1_result"), QStringLiteral("selectionYes"));
  Seen error;
  answerWith("close", &error);
  EXPECT_EQ(veskErrorDialog("ErrorDialogBase", "Quillmark", 3, "E42", "expires soon", "de_DE", texts.get()),
            2);
  // The placeholders in the title are filled from the arguments: Quillmark, expires soon, E42 and
  // 3.
  EXPECT_EQ(error.title, "Quillmark: expires soon (E42, 3)");
  EXPECT_EQ(error.close, QString::fromUtf8("Schließen"));
  Seen choice;
  answerWith("button1", &choice);
  // The same dictionary serves a choice dialog, so button1_result gives 3. This call takes no
  // number of days, and %{num_days} becomes empty: the title ends in (E7, ).
  EXPECT_EQ(veskChoiceDialog("ChoiceDialogBase", "Quillmark", "E7", "has expired", "", texts.get()), 3);
  EXPECT_EQ(choice.title, "Quillmark: has expired (E7, )");
  EXPECT_EQ(choice.choice, "Renew Quillmark");

  auto extra = KVORef<KVODictionary>::adopt(new KVODictionary);
  extra->set(QStringLiteral("enable_do_not_show"), QStringLiteral("True"));
  // With the flag already set under the context calls, the function returns 5 without opening a
  // window, so no timer has to answer it.
  QSettings(QSettings::NativeFormat, QSettings::UserScope, "Tarnwick", "KVO").setValue("calls", true);
  EXPECT_EQ(veskOptionalMessageDialog({}, "calls", {}, extra.get()), 5);
}

TEST_F(Dialogs, PrivacyConsentAnswersYesOrNo) {
  // accept answers 3 and decline 4. Return gives the same as accept, where the form has its first
  // focus, while Escape gives 2: it dismisses the question and does not count as a no.
  const struct {
    QStringList attributes;
    const char* press;
    const char* selected;
    const char* title;
    const char* shot;
    const char* link = "https://www.vesk.invalid/privacy";
  } cases[] = {
      {{"license_name=Quillmark Studio 2026", "selector=ErrorDialogBase"},
       "accept",
       "3",
       "Quillmark Studio 2026",
       "privacy-consent"},
      // The policy address is translated too: German readers get the German page.
      {{"locale=de_DE"},
       "decline",
       "4",
       "Datenschutzerklärung",
       "privacy-consent-de",
       "https://www.vesk.invalid/de/privacy"},
      {{}, "key:Return", "3", "Privacy Statement", nullptr},
      {{}, "key:Escape", "2", "Privacy Statement", nullptr},
  };
  for (const auto& c : cases) {
    Request request(QStringLiteral("vesk.PrivacyPolicyDialog"), c.attributes);
    QWidget* window = waitForWindow(QStringLiteral("vesk_PrivacyPolicyDialog"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.title));
    EXPECT_TRUE(
        window->findChild<QLabel*>("message")->text().contains(QStringLiteral("href=\"%1\"").arg(c.link)));
    if (c.shot) screenshot(window, QString::fromLatin1(c.shot));
    const QString action = QString::fromLatin1(c.press);
    if (action.startsWith(QLatin1String("key:")))
      press(window, action.mid(4));
    else
      click(window, action);
    ASSERT_EQ(request.finish(), 0);
    EXPECT_EQ(request.reply().value("selected_button"), c.selected);
  }
}

/// Sharp steps between neighbouring pixels of the picture that the label
/// `caption` stands on, within the room of the label: drawn letters make many,
/// the soft shapes of a picture without words none.
int lettersUnder(const QLabel* caption) {
  const auto* picture = qobject_cast<const QLabel*>(caption->parentWidget());
  const QPixmap pixmap = picture ? picture->pixmap(Qt::ReturnByValue) : QPixmap();
  // -1 says that there is no picture to look at. The comparison with 0 in the test below then
  // fails instead of taking a missing picture for one without letters.
  if (pixmap.isNull()) return -1;
  // The picture is scaled to the label's size, so the caption's geometry, which is relative to
  // that label, can be used for pixel positions. The pixmap alone is examined: the caption's own
  // letters are not in it.
  const QImage image = pixmap.toImage().scaled(picture->size()).convertToFormat(QImage::Format_RGB32);
  // Clipping to the image keeps the pixel reads inside it. The inner loop stops before the last
  // column, as it compares x with x + 1. Neighbours of gray 200 and 120 differ by 80 and count as
  // a step; 200 and 150 do not.
  const QRect room = caption->geometry() & image.rect();
  int steps = 0;
  for (int y = room.top(); y <= room.bottom(); ++y)
    for (int x = room.left(); x < room.right(); ++x)
      steps += std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x + 1, y))) > 60 ? 1 : 0;
  return steps;
}

TEST_F(Dialogs, TheConsentsPicturesLeaveTheirWordsToTheTranslatedForm) {
  const QString ownPicture =
      QString::fromStdString((vesk::testbench::TestHome::makeTempDir("pictures") / "hero.png").string());
  QImage(860, 220, QImage::Format_RGB32).save(ownPicture);
  // A picture whose header claims 60,000 pixels a side: no banner is one.
  const QString hugePicture =
      QString::fromStdString((vesk::testbench::TestHome::makeTempDir("pictures") / "huge.gif").string());
  QFile huge(hugePicture);
  ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
  // The length 13 is passed along because the header contains zero bytes, at which a plain string
  // would end.
  huge.write(QByteArray("GIF89a\x60\xea\x60\xea\x00\x00\x00", 13) + QByteArray(64, '\0'));
  huge.close();
  const struct {
    QStringList attributes;
    const char* tagline;  // null: hidden
    // Null when a picture of the client's own is in place: the headline goes with the built-in
    // picture, while the tagline stays. The huge file is not accepted, so its row expects both
    // texts as if no picture had been sent.
    const char* headline;
  } cases[] = {
      {{}, "Software for people who build", "Your data, your choice"},
      {{"locale=de_DE"}, "Software für alle, die etwas aufbauen", "Ihre Daten, Ihre Entscheidung"},
      {{"hero_image_pathname=" + ownPicture}, "Software for people who build", nullptr},
      {{"hero_image_pathname=" + hugePicture}, "Software for people who build", "Your data, your choice"},
  };
  for (const auto& c : cases) {
    Request request(QStringLiteral("vesk.PrivacyPolicyDialog"), c.attributes);
    QWidget* window = waitForWindow(QStringLiteral("vesk_PrivacyPolicyDialog"));
    ASSERT_NE(window, nullptr);
    const std::string what = c.attributes.join(' ').toStdString();
    for (const auto& [name, text] :
         {std::pair{"brandTagline", c.tagline}, std::pair{"heroHeadline", c.headline}}) {
      auto* label = window->findChild<QLabel*>(QString::fromLatin1(name));
      ASSERT_NE(label, nullptr) << name;
      EXPECT_EQ(label->isVisible(), text != nullptr) << what << " " << name;
      if (text) {
        EXPECT_EQ(label->text(), QString::fromUtf8(text)) << what;
        EXPECT_EQ(lettersUnder(label), 0) << what << " " << name << ": words drawn in the picture";
      }
    }
    press(window, "Escape");
    ASSERT_EQ(request.finish(), 0);
  }
}

TEST_F(Dialogs, ALongStatementGrowsTheConsentOrScrollsWithinTheScreen) {
  const auto statement = [](int paragraphs) {
    QString text = QStringLiteral("<html><body>");
    for (int i = 0; i < paragraphs; ++i) text += "<p>" + kLongDetail + " " + kLongDetail + "</p>";
    return text + "<p>Read the <a href=\"%{privacy_link}\">whole statement</a>.</p></body></html>";
  };
  const struct {
    int paragraphs;
    // True: the window grows until the statement is whole. False: the window stays within the
    // screen and the statement scrolls inside it.
    bool fitsTheScreen;
    const char* shot;
  } cases[] = {{3, true, "privacy-consent-long"}, {40, false, "privacy-consent-longest"}};
  for (const auto& c : cases) {
    Request request(QStringLiteral("vesk.PrivacyPolicyDialog"), {"message_text=" + statement(c.paragraphs)});
    QWidget* window = waitForWindow(QStringLiteral("vesk_PrivacyPolicyDialog"));
    ASSERT_NE(window, nullptr) << c.paragraphs;
    auto* message = window->findChild<QLabel*>("message");
    // The label itself must have its full height in both cases. When the statement scrolls, the
    // label is taller than the part of it in view, and the scroll area does the clipping, not the
    // layout.
    ASSERT_TRUE(
        spinUntil([&] { return message->height() >= message->heightForWidth(message->width()); }, 3000))
        << c.paragraphs << " paragraphs: the statement is cut to " << message->height() << " of "
        << message->heightForWidth(message->width());
    spinUntil([] { return false; }, 200);
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window->frameGeometry()))
        << c.paragraphs << " paragraphs: the window leaves the screen, " << window->frameGeometry().height()
        << " high";
    auto* area = window->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    if (c.fitsTheScreen) {
      EXPECT_EQ(waitUntilWhole(window), "") << c.paragraphs;
    } else {
      // The keyboard reaches the statement's end: the focus on it, then page down.
      QScrollBar* bar = area->verticalScrollBar();
      ASSERT_TRUE(bar->isVisible());
      for (int i = 0; i < 4 && !area->hasFocus(); ++i) press(window, "Tab");
      ASSERT_TRUE(area->hasFocus());
      for (int i = 0; i < 40 && bar->value() < bar->maximum(); ++i) press(window, "Next");
      EXPECT_EQ(bar->value(), bar->maximum());
    }
    screenshot(window, QString::fromLatin1(c.shot));
    press(window, "Escape");
    ASSERT_EQ(request.finish(), 0);
  }
}

/// Puts a stand-in for the desktop's opener first on the path, once per
/// process (Qt keeps the opener it found); the file it returns, empty at each
/// call, receives one line per address opened.
std::filesystem::path standInOpener() {
  // The initializer of a static local runs once, so the folder, the script and the longer PATH are
  // set up by the first caller and shared by the later ones.
  static const std::filesystem::path opened = [] {
    const std::filesystem::path bin = vesk::testbench::TestHome::makeTempDir("bin");
    const std::filesystem::path file = bin / "opened.txt";
    vesk::testbench::writeFile(bin / "xdg-open", "#!/bin/sh\necho \"$1\" >> " + file.string() + "\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    qputenv("PATH", QByteArray::fromStdString(bin.string()) + ":" + qgetenv("PATH"));
    return file;
  }();
  // The script creates the file again when it appends the first address. Because the file is
  // removed at each call, its mere existence tells a test that something was opened.
  std::filesystem::remove(opened);
  return opened;
}

TEST_F(Dialogs, PolicyLinksOpenOnlineWhenEitherProbeHostAnswers) {
  const struct {
    const char* first;
    const char* second;
  } cases[] = {{"127.0.0.1", ""}, {"", "localhost"}};
  for (const auto& c : cases) {
    // One of the two probes is left empty in each row. A host that asks only the first, or wants
    // both to answer, fails a row.
    qputenv("VESK_KVO_PROBE_ADDRESS", c.first);
    qputenv("VESK_KVO_PROBE_HOST", c.second);
    const std::filesystem::path opened = standInOpener();
    Request request(QStringLiteral("vesk.PrivacyPolicyDialog"), {});
    QWidget* window = waitForWindow(QStringLiteral("vesk_PrivacyPolicyDialog"));
    ASSERT_NE(window, nullptr);
    auto* message = window->findChild<KVOHyperlinkLabel*>("message");
    ASSERT_NE(message, nullptr);
    // The signal is sent directly, which spares the test from finding the link's place in the
    // wrapped text.
    emit message->linkActivated(QStringLiteral("https://www.vesk.invalid/privacy"));
    ASSERT_TRUE(spinUntil([&] { return std::filesystem::exists(opened); }, 60000)) << c.first << c.second;
    EXPECT_EQ(vesk::testbench::readFile(opened), "https://www.vesk.invalid/privacy\n") << c.first << c.second;
    EXPECT_EQ(kvotest::visibleWindows("vesk_InternetConnectionReqDlg"), 0);
    click(window, "accept");
    ASSERT_EQ(request.finish(), 0);
    EXPECT_EQ(request.reply().value("selected_button"), "3");
  }
}

/// Receives what the desktop would have been asked to open.
class OpenedUrls : public QObject {
  Q_OBJECT
 public:
  QStringList urls;
 public slots:
  // setUrlHandler calls this slot by its name and passes a QUrl, so the name, the parameter and
  // Q_OBJECT have to stay; renaming the method alone would still compile.
  void open(const QUrl& url) { urls << url.toString(); }
};

TEST_F(Dialogs, TheStatementOpensOnlyWebAndMailLinks) {
  const struct {
    const char* link;
    bool opened;
  } cases[] = {
      {"https://www.vesk.invalid/privacy", true},
      {"HTTP://www.vesk.invalid/terms", true},
      {"mailto:privacy@vesk.invalid", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"smb://share.vesk.invalid/run.exe", false},
      {"x-scheme-handler://run", false},
      {"no-scheme-at-all", false},
  };
  OpenedUrls opened;
  // A handler is set for each scheme in the table, the refused ones too, so that a link that
  // slipped through would be counted here and not reach the desktop.
  for (const char* scheme : {"http", "https", "mailto", "file", "javascript", "smb", "x-scheme-handler"})
    QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &opened, "open");
  KVOHyperlinkLabel label;
  int asked = 0, explained = 0;
  // The label asks through a bool reference. Sender and receiver are on the same thread, so the
  // lambda has run and its answer is set by the time the emit returns.
  QObject::connect(&label, &KVOHyperlinkLabel::checkInternetConnection, [&](bool& connected) {
    ++asked;
    connected = true;
  });
  QObject::connect(&label, &KVOHyperlinkLabel::internetNotConnected, [&](const QString&) { ++explained; });
  for (const auto& c : cases) {
    opened.urls.clear();
    asked = 0;
    emit label.linkActivated(QString::fromLatin1(c.link));
    // The scheme is judged before the connection is asked for, and a capital HTTP is accepted like
    // a small one.
    EXPECT_EQ(opened.urls.size(), c.opened ? 1 : 0) << c.link;
    EXPECT_EQ(asked, c.opened ? 1 : 0) << c.link << ": a link that is not followed needs no ping";
  }
  // Refused links are dropped without a word; the explanation is for a link that lacks a
  // connection, which does not occur here.
  EXPECT_EQ(explained, 0);
  // The handlers are registered for the whole process and would otherwise point to an object that
  // ends with this test.
  for (const char* scheme : {"http", "https", "mailto", "file", "javascript", "smb", "x-scheme-handler"})
    QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST_F(Dialogs, OfflinePolicyLinksOpenTheLocalPageOrExplain) {
  // Nothing answers a ping here; links are opened by a stand-in for the desktop's opener.
  qputenv("VESK_KVO_PROBE_ADDRESS", "");
  qputenv("VESK_KVO_PROBE_HOST", "");
  const std::filesystem::path opened = standInOpener();

  Request request(QStringLiteral("vesk.PrivacyPolicyDialog"), {});
  QWidget* window = waitForWindow(QStringLiteral("vesk_PrivacyPolicyDialog"));
  ASSERT_NE(window, nullptr);
  auto* message = window->findChild<KVOHyperlinkLabel*>("message");
  ASSERT_NE(message, nullptr);

  emit message->linkActivated(QStringLiteral("https://www.vesk.invalid/privacy"));
  ASSERT_TRUE(spinUntil([&] { return std::filesystem::exists(opened); }));
  const std::string url = vesk::testbench::readFile(opened);
  // The privacy address has a local page, so offline the link still opens, as a file address. Just
  // the end of the path is compared, as the folder before it depends on the installation.
  EXPECT_EQ(url.rfind("file://", 0), 0u) << url;
  EXPECT_NE(url.find("/kvohost/Webdepot/PrivacyPolicy.html"), std::string::npos) << url;
  EXPECT_EQ(kvotest::visibleWindows("vesk_InternetConnectionReqDlg"), 0);

  // No local page belongs to this address, so the host explains instead. The loop looks the form
  // up afresh on each turn, since it is created in answer to the signal.
  emit message->linkActivated(QStringLiteral("https://elsewhere.vesk.invalid/terms"));
  QPointer<QWidget> explain;
  spinUntil([&] {
    explain = window->findChild<QWidget*>("vesk_InternetConnectionReqDlg");
    return explain && explain->isVisible();
  });
  ASSERT_FALSE(explain.isNull());
  // Modal for its own window alone: other dialogs of the host, which may belong to other clients,
  // can still be used.
  EXPECT_EQ(explain->windowModality(), Qt::WindowModal);
  EXPECT_EQ(explain->windowTitle(), "Internet Connection Required");
  EXPECT_TRUE(explain->findChild<QLabel*>("conditionalText")->text().contains("export compliance policy"));
  EXPECT_TRUE(explain->findChild<QLabel*>("conditionalText")->text().contains("export-compliance"));
  screenshot(explain, "internet-required");
  // Its one control, the close button, shows that Return goes to it.
  QStringList unseen;
  // The second list is not checked here. With a single control, Tab leaves the focus where it is,
  // so tabRound would find the same look and list the button although its focus is drawn. The
  // check below takes the focus away explicitly instead.
  EXPECT_EQ(tabRound(explain, 1, &unseen).join(' ').toStdString(), "contentCloseFlatBtn");
  auto* closeButton = explain->findChild<QWidget*>("contentCloseFlatBtn");
  const QImage focusedClose = closeButton->grab().toImage();
  closeButton->clearFocus();
  EXPECT_FALSE(closeButton->grab().toImage() == focusedClose) << "the focus on the close button is not drawn";
  closeButton->setFocus();
  press(explain.data(), "Return");
  EXPECT_TRUE(spinUntil([&] { return !explain || !explain->isVisible(); }));
  EXPECT_TRUE(window->isVisible());  // the consent request is still open

  click(window, "decline");
  ASSERT_EQ(request.finish(), 0);
  EXPECT_EQ(request.reply().value("selected_button"), "4");

  // In German the translated addresses count: the German privacy page's link
  // opens the local page, and the explanation names the German policy page.
  Request german(QStringLiteral("vesk.PrivacyPolicyDialog"), {"locale=de_DE"});
  window = waitForWindow(QStringLiteral("vesk_PrivacyPolicyDialog"));
  ASSERT_NE(window, nullptr);
  message = window->findChild<KVOHyperlinkLabel*>("message");
  std::filesystem::remove(opened);
  emit message->linkActivated(QStringLiteral("https://www.vesk.invalid/de/privacy"));
  ASSERT_TRUE(spinUntil([&] { return std::filesystem::exists(opened); }));
  EXPECT_NE(vesk::testbench::readFile(opened).find("/kvohost/Webdepot/PrivacyPolicy.html"),
            std::string::npos);
  emit message->linkActivated(QStringLiteral("https://elsewhere.vesk.invalid/terms"));
  spinUntil([&] {
    explain = window->findChild<QWidget*>("vesk_InternetConnectionReqDlg");
    return explain && explain->isVisible();
  });
  ASSERT_FALSE(explain.isNull());
  EXPECT_EQ(explain->windowTitle(), "Internetverbindung erforderlich");
  const QString explained = explain->findChild<QLabel*>("conditionalText")->text();
  EXPECT_TRUE(explained.contains("Exportkontrollrichtlinie von Tarnwick")) << explained.toStdString();
  EXPECT_TRUE(explained.contains("https://www.vesk.invalid/de/export-compliance")) << explained.toStdString();
  EXPECT_EQ(waitUntilWhole(explain), "");
  screenshot(explain, "internet-required-de");
  press(explain.data(), "Return");
  EXPECT_TRUE(spinUntil([&] { return !explain || !explain->isVisible(); }));
  press(window, "Escape");
  ASSERT_EQ(german.finish(), 0);
}

TEST_F(Dialogs, ARelayThatCannotBeSentSaysSoAndTheHostServesOn) {
  // A newer pipe server of this process, on a thread of its own, is where
  // in-process requests now go; the relay cannot wait for an answer there.
  std::atomic<bool> ready{false};
  std::atomic<bool> stop{false};
  std::thread elsewhere([&] {
    KVOPipeServer server;
    // Set after the server has been constructed, so the main thread goes on only when requests
    // inside the process are routed to the new server.
    ready = true;
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  });
  ASSERT_TRUE(spinUntil([&] { return ready.load(); }));
  Request relay(QStringLiteral("vesk.TestInternal"),
                {QStringLiteral("target=kvo.MessageBox"), QStringLiteral("title=Never shown")});
  // The result is kept and checked only after the join. A failed ASSERT returns from the test, and
  // destroying a std::thread that has not been joined ends the whole program.
  const int ended = relay.finish();
  stop = true;
  elsewhere.join();
  ASSERT_EQ(ended, 1);                          // a reply with an RSCD other than 0
  EXPECT_EQ(relay.reply().value("RSCD"), "1");  // the relay failed; the host did not end
  EXPECT_TRUE(relay.reply().value("message").contains("kvo.MessageBox"))
      << relay.reply().value("message").toStdString();
  Request after(QStringLiteral("vesk.TestInternal"), {});
  ASSERT_EQ(after.finish(), 0);
  // Without a target nothing is relayed, and the reply carries no RSCD. The answer also shows that
  // the host is still there after the failed relay.
  EXPECT_FALSE(after.reply().contains("RSCD"));
}

}  // namespace

#include "dialogs_test.moc"
