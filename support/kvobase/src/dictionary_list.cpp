#include <kvobase/dictionary.h>

namespace {
/// Bounds the work of one interpolation, so that values that refer to each
/// other many times over cannot grow it exponentially.
constexpr int kMaxExpansions = 4096;
const QString kOpen = QStringLiteral("%{");
}  // namespace

KVODictionaryList::~KVODictionaryList() = default;

void KVODictionaryList::append(KVODictionaryBase* dictionary) {
  if (dictionary) dictionaries_.push_back(KVORef<KVODictionaryBase>::share(dictionary));
}

KVODictionaryBase* KVODictionaryList::at(int index) const {
  return index >= 0 && index < count() ? dictionaries_[static_cast<std::size_t>(index)].get() : nullptr;
}

KVOValue KVODictionaryList::search(const QString& key, KVODictionaryBase** holder) const {
  if (holder) *holder = nullptr;
  for (const auto& dictionary : dictionaries_) {
    KVOValue value = dictionary->getValue(key);
    if (value.isFound()) {
      if (holder) *holder = dictionary.get();
      return value;
    }
  }
  return {};
}

QString KVODictionaryList::interpolateString(const QString& text, const QTranslator* translator) const {
  QString out;
  Budget budget;
  interpolateInto(out, text, translator, 0, budget);
  return out;
}

void KVODictionaryList::interpolateInto(QString& out, const QString& text, const QTranslator* translator,
                                        int depth, Budget& budget) const {
  int from = 0;
  while (from < text.size() && out.size() < kMaxInterpolatedLength) {
    const int open = text.indexOf(kOpen, from);
    const int close = open < 0 ? -1 : text.indexOf(QLatin1Char('}'), open + 2);
    if (close < 0) {
      out += text.midRef(from);
      break;
    }
    out += text.midRef(from, open - from);
    from = close + 1;
    if (depth >= kMaxPlaceholderDepth || close - open - 2 > kMaxKeyLength ||
        ++budget.expansions > kMaxExpansions || budget.valueCharacters >= kMaxValueCharacters)
      continue;
    const QString value = search(text.mid(open + 2, close - open - 2)).translated(translator);
    budget.valueCharacters += value.size();
    interpolateInto(out, value, translator, depth + 1, budget);
  }
  if (out.size() > kMaxInterpolatedLength) out.truncate(kMaxInterpolatedLength);
}
