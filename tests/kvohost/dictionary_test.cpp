/*
 * Builds dictionaries by hand and from the select tables, then checks what lookups, placeholder
 * filling and translation return. Values flow from a table through a facility into a dictionary,
 * from there into a list that searches its members in order, and finally through interpolation,
 * which may also take a translator. The hand-made tests fix the lookup and interpolation rules;
 * the last two tests apply them to the real tables and the German catalogue.
 */
#include "select_tables.h"

#include <kvobase/dictionary.h>
#include <kvobase/translator_cache.h>
#include <kvopipe/facility.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// Takes over the reference that `new` or `selectDictionary` hands out, so the pointer must not
// already belong to another owner. A null pointer gives a reference that tests false.
template <typename T>
KVORef<T> make(T* object) {
  return KVORef<T>::adopt(object);
}

class TableFacility : public KVOPipeFacility {
 public:
  explicit TableFacility(const char* const* const* tables) {
    // The outer array ends at a null pointer; each entry before it is one whole table.
    for (; *tables; ++tables) readSelectDictionaries(*tables);
  }
  QString facility() const override { return QStringLiteral("tables"); }
};

TEST(DictionaryList, RequestFirstThenDictionaryThenItsParents) {
  auto grandparent = make(new KVODictionary);
  grandparent->set("icon", "1");
  grandparent->set("title", "from grandparent");
  auto parent = make(new KVODictionary(grandparent.get()));
  parent->set("title", "from parent");
  auto request = make(new KVODictionary);
  request->set("caption", "from request");
  request->set("icon", "7");
  auto list = make(new KVODictionaryList);
  // Append order is precedence: the request's icon "7" hides the "1" that the second member
  // inherits.
  list->append(request.get());
  list->append(parent.get());

  KVODictionaryBase* holder = nullptr;
  EXPECT_EQ(list->search("icon", &holder).asString(), "7");
  EXPECT_EQ(holder, request.get());
  EXPECT_EQ(list->search("title", &holder).asString(), "from parent");
  EXPECT_EQ(holder, parent.get());  // the list's member, also for a key its parent holds
  // The holder still points to `parent` here, so the null below proves that a failed search clears
  // it.
  EXPECT_FALSE(list->search("missing", &holder).isFound());
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(list->search("missing").asLong(), 0);
}

TEST(Interpolation, FillsNestedPlaceholdersAndEmptiesUnknownOnes) {
  auto values = make(new KVODictionary);
  // Needs two rounds: "%{settings_path}" becomes "%{show_context}", which becomes "global".
  values->set("settings_path", "%{show_context}");
  values->set("show_context", "global");
  values->set("days", 3L);
  auto list = make(new KVODictionaryList);
  list->append(values.get());
  // An unknown or empty name leaves nothing behind, while a "%{" that is never closed stays as
  // ordinary text.
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {{"%{settings_path}", "global"},       {"in %{days} days", "in 3 days"}, {"%{unknown}!", "!"},
               {"no placeholder", "no placeholder"}, {"open %{ end", "open %{ end"},   {"%{}", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(list->interpolateString(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(Interpolation, SelfReferenceAndBlowUpAreBounded) {
  auto values = make(new KVODictionary);
  // Each level adds one "x" and refers to itself again, so the length of the result equals the
  // number of levels expanded.
  values->set("self", "x%{self}");
  // One turn of the cycle makes 4 * 4 * 4 = 64 new "%{a}" and 16 * 10 = 160 digits, so the depth
  // limit alone would still allow an enormous text.
  values->set("a", "%{b}%{b}%{b}%{b}");
  values->set("b", "%{c}%{c}%{c}%{c}");
  values->set("c", "%{a}%{a}%{a}%{a}0123456789");
  auto list = make(new KVODictionaryList);
  list->append(values.get());

  EXPECT_EQ(list->interpolateString("%{self}"),
            QString(KVODictionaryList::kMaxPlaceholderDepth, QLatin1Char('x')));
  const QString huge = list->interpolateString("%{a}");
  EXPECT_LE(huge.size(), KVODictionaryList::kMaxInterpolatedLength);
  // Placeholders left over when a limit is reached are removed too, not shown to the user.
  EXPECT_FALSE(huge.contains("%{"));
}

TEST(Interpolation, AMissingLongKeyCostsNoMoreThanItsText) {
  // A request's text of a few kilobytes refers thousands of times to a value,
  // its largest attribute, that names a missing key of 900 KB.
  auto values = make(new KVODictionary);
  values->set("missing", "%{" + QString(900 * 1024, QLatin1Char('k')) + "}");
  auto list = make(new KVODictionaryList);
  list->append(values.get());
  QString text;
  // Each piece has 11 characters, 44,000 in all. Copying the 921,600-character name once per
  // reference would move about 3.7 billion characters.
  for (int i = 0; i < 4000; ++i) text += "%{missing}x";
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(list->interpolateString(text), QString(4000, QLatin1Char('x')));
  EXPECT_LT(clock.elapsed(), 100) << "ms for one text";
}

TEST(SelectTables, EachFacilitySeesItsOwnDictionariesWithParents) {
  TableFacility kvo(kvohost::kvoSelectTables());
  TableFacility vesk(kvohost::veskSelectTables());

  auto startup = make(kvo.selectDictionary("SystemStartupError"));
  ASSERT_TRUE(startup);
  EXPECT_EQ(startup->getValue("title").asString(), "Unknown Error");
  EXPECT_EQ(startup->getValue("icon").asString(), "1");  // from KVOErrorBase
  EXPECT_EQ(startup->getValue("title").context(), "KVOQtFacility");
  EXPECT_EQ(startup->getValue("title").textId(), "IDS_KVOSTEDLGTITLE");

  // A name outside the facility's own tables gives null, not an empty dictionary.
  EXPECT_EQ(vesk.selectDictionary("MessageBox"), nullptr);
  auto choice = make(vesk.selectDictionary("ChoiceDialogBase"));
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->getValue("button_count").asString(), "2");
  EXPECT_TRUE(choice->contains("button1_description"));
  auto optional = make(vesk.selectDictionary("OptionalMessageDialogBase"));
  ASSERT_TRUE(optional);
  // `getValue` returns the stored text; placeholders are filled only by the list's
  // `interpolateString`.
  EXPECT_EQ(optional->getValue("settings_path").asString(), "%{show_context}");
}

TEST(Translations, GermanCatalogueTranslatesDictionaryTextsByTheirIds) {
  // Qt keeps references to `argc` and `argv`, so they are declared before the application and
  // outlive it.
  int argc = 1;
  char name[] = "dictionary_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  KVOTranslatorCache::retain();
  TableFacility vesk(kvohost::veskSelectTables());
  auto base = make(vesk.selectDictionary("ErrorDialogBase"));
  auto list = make(new KVODictionaryList);
  list->append(base.get());

  // The translator belongs to the cache: it is not deleted here, and its last use comes before
  // `release`.
  const QTranslator* german = KVOTranslatorCache::translatorForLocale("kvohost.qm", "de_DE");
  ASSERT_NE(german, nullptr) << "no catalogue in " << KVOTranslatorCache::translationsFolder().toStdString();
  EXPECT_EQ(list->interpolateString("%{close_title}", german), QString::fromUtf8("Schließen"));
  EXPECT_EQ(list->interpolateString("%{close_title}"), "Close");
  EXPECT_EQ(KVOTranslatorCache::translatorForLocale("kvohost.qm", "de_DE"), german);  // cached
  // Every spelling of a German locale shares the one German catalogue.
  for (const char* same : {"de-DE", "de_AT", "de", "de_DE.UTF-8", "de_CH@euro"})
    EXPECT_EQ(KVOTranslatorCache::translatorForLocale("kvohost.qm", same), german) << same;
  // An unknown or empty locale gives null instead of falling back to some other language.
  EXPECT_EQ(KVOTranslatorCache::translatorForLocale("kvohost.qm", "xx_YY"), nullptr);
  EXPECT_EQ(KVOTranslatorCache::translatorForLocale("kvohost.qm", ""), nullptr);

  // Every translatable value of every dictionary has its German text under
  // the context and id its table gives it, the policy addresses included.
  int translatable = 0;
  for (const auto* tables : {kvohost::veskSelectTables(), kvohost::kvoSelectTables()}) {
    TableFacility facility(tables);
    for (const auto* const* table = tables; *table; ++table) {
      // A table is one flat array: two leading entries per dictionary, the first its name, then
      // groups of four that start with a key, then a null. A dictionary with two values takes 2 +
      // 8 entries, its null is at index 10, and the next name or the table's closing null is at
      // 11.
      for (const char* const* at = *table; *at;) {
        auto dictionary = make(facility.selectDictionary(QString::fromUtf8(at[0])));
        for (at += 2; *at; at += 4) {
          // Only keys listed in the dictionary's own rows are visited, so a text inherited from a
          // parent is not counted again.
          const KVOValue value = dictionary->getValue(QString::fromUtf8(at[0]));
          if (!value.isTranslatable()) continue;
          ++translatable;
          // Compares against the source text, so a German entry spelt exactly like the original
          // fails as if it were missing.
          EXPECT_NE(value.translated(german), value.asString())
              << value.context().toStdString() << " " << value.textId().toStdString();
        }
        // Steps over the null that ends this dictionary; otherwise the loop would take it for the
        // end of the table.
        ++at;
      }
    }
  }
  // The exact count keeps the walk from passing by finding too little; it changes whenever a table
  // gains or loses a translatable value.
  EXPECT_EQ(translatable, 17);
  const auto consent = make(vesk.selectDictionary("PrivacyPolicyConsent"));
  EXPECT_EQ(consent->getValue("privacy_link").translated(german), "https://www.vesk.invalid/de/privacy");
  KVOTranslatorCache::release();
}

}  // namespace
