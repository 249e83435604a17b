#pragma once
// The credential window: a message (the proxy), user name and password boxes,
// OK and Cancel.

#include <QDialog>
#include <QString>

class QLineEdit;

struct PromptTexts {
  QString caption;
  QString message;
  QString userLabel;
  QString passwordLabel;
  QString ok;
  QString cancel;
};

class PromptDialog : public QDialog {
  Q_OBJECT

 public:
  explicit PromptDialog(const PromptTexts& texts, QWidget* parent = nullptr);

  QString userName() const;
  QString password() const;

 private:
  QLineEdit* user_;
  QLineEdit* password_;
};
