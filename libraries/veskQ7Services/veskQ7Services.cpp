#include <veskQ7Services/veskQ7Services.h>

#include "veskQ7servicesControlller.h"

veskQ7Services::veskQ7Services() : controller_(new veskQ7servicesControlller) {}

veskQ7Services::~veskQ7Services() { delete controller_; }

void veskQ7Services::setProductLineCode(const QString& productLineCode) {
  controller_->setProductLineCode(productLineCode);
}

void veskQ7Services::setSerialNumber(const QString& serialNumber) {
  controller_->setSerialNumber(serialNumber);
}

void veskQ7Services::setWindowsTitle(const QString& title) { controller_->setWindowsTitle(title); }

void veskQ7Services::setConnectingLabel(const QString& text) { controller_->setConnectingLabel(text); }

void veskQ7Services::setLocale(const QString& locale) { controller_->setLocale(locale); }

void veskQ7Services::setParentPID(long pid) { controller_->setParentPID(pid); }

bool veskQ7Services::startAutentification() { return controller_->startAutentification(); }

veskQ7ServicesError veskQ7Services::GetErrorCode() { return controller_->GetErrorCode(); }

QString veskQ7Services::GetUserIdString() const { return controller_->GetUserIdString(); }

QString veskQ7Services::GetOrduGuidString() const { return controller_->GetOrduGuidString(); }
