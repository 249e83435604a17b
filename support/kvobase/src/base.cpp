#include <kvobase/kvobase.h>

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcKvo, "vesk.kvo", QtInfoMsg)
}

KVOBase::~KVOBase() = default;

int KVOBase::retain() const { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

int KVOBase::release() const {
  const int left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

void KVOBase::logDebug(const QString& line) { qCDebug(lcKvo).noquote() << line; }

void KVOBase::logError(const QString& line) { qCWarning(lcKvo).noquote() << line; }
