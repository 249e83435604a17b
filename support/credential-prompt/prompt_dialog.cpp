#include "prompt_dialog.h"

#include <algorithm>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace {

// Every text comes from outside the program, the proxy's name from whatever
// the network's proxy script answered: each is shown as it is. A label would
// take markup for rich text; a title hides "[*]"; a button, and a label with
// a buddy, take "&" for a shortcut mark.

QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

QString withoutShortcutMarks(QString text) { return text.replace('&', "&&"); }

QString plainTitle(QString text) { return text.replace("[*]", "[*][*]"); }

}  // namespace

PromptDialog::PromptDialog(const PromptTexts& texts, QWidget* parent)
    : QDialog(parent), user_(new QLineEdit(this)), password_(new QLineEdit(this)) {
  setWindowTitle(plainTitle(texts.caption));
  // A window of fixed size: a title and a close button, nothing to minimise or maximise.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  setObjectName("credentialPrompt");
  setWindowIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));

  auto* message = plainLabel(texts.message, this);
  message->setObjectName("message");
  auto* userLabel = plainLabel(withoutShortcutMarks(texts.userLabel), this);
  auto* passwordLabel = plainLabel(withoutShortcutMarks(texts.passwordLabel), this);
  userLabel->setBuddy(user_);
  passwordLabel->setBuddy(password_);
  user_->setObjectName("user");
  password_->setObjectName("password");
  password_->setEchoMode(QLineEdit::Password);
  user_->setMinimumWidth(180);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(withoutShortcutMarks(texts.ok), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(withoutShortcutMarks(texts.cancel), QDialogButtonBox::RejectRole);
  ok->setObjectName("ok");
  cancel->setObjectName("cancel");
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(24, 18, 12, 12);
  layout->setHorizontalSpacing(12);
  layout->addWidget(message, 0, 0, 1, 2);
  layout->addWidget(userLabel, 1, 0);
  layout->addWidget(user_, 1, 1);
  layout->addWidget(passwordLabel, 2, 0);
  layout->addWidget(password_, 2, 1);
  layout->addWidget(buttons, 3, 0, 1, 2);
  layout->setRowMinimumHeight(0, 28);
  user_->setFocus();

  // Wide enough for the whole caption in the title bar, with room for its buttons.
  const int titleWidth =
      QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(texts.caption);
  const QSize hint = sizeHint();
  setFixedSize(std::max({hint.width(), titleWidth + 160, 400}), hint.height());
}

QString PromptDialog::userName() const { return user_->text().left(259); }

QString PromptDialog::password() const { return password_->text().left(259); }
