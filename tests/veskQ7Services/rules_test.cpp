// The sign-in's decisions, each a plain function, checked against tables.

#include <QUrl>

#include <gtest/gtest.h>

#include "oauth_signature.h"
#include "page_rules.h"
#include "reply_rules.h"

using namespace vesk::q7;

namespace {

// Turn Qt texts into std::string, which the test macros can compare and print. Bytes are taken as
// they are, and a QString becomes UTF-8.
std::string str(const QByteArray& bytes) { return bytes.toStdString(); }
std::string str(const QString& text) { return text.toStdString(); }

// The signature is computed over the encoded text, so one character encoded differently would
// change it. Encoding goes by UTF-8 bytes, which is why "ü" becomes two escapes, and the
// hexadecimal digits are capitals.
TEST(OAuthSignature, PercentEncodingKeepsOnlyTheUnreservedSet) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"abcXYZ019-._~", "abcXYZ019-._~"},
      {"a b", "a%20b"},
      {"+&=%", "%2B%26%3D%25"},
      {"ü", "%C3%BC"},
      {"/?#", "%2F%3F%23"},
      {"*'()!", "%2A%27%28%29%21"},
  };
  for (const auto& c : cases) EXPECT_EQ(str(oauthPercentEncode(QString::fromUtf8(c.in))), c.out) << c.in;
}

// A port is dropped only when it is the default of its scheme: 80 goes for http and 443 for https,
// but 8080 stays. Scheme and host become lower case, while the path keeps its case and escapes.
// The query is cut off, and an empty path becomes "/".
TEST(OAuthSignature, BaseStringUriNormalisesSchemeHostAndPort) {
  const struct {
    const char* url;
    const char* base;
  } cases[] = {
      {"HTTP://Example.COM:80/r%20v/X?id=123", "http://example.com/r%20v/X"},
      {"https://www.example.net:8080/?q=1", "https://www.example.net:8080/"},
      {"https://accounts.vesk.test:443/OAuth/RequestToken", "https://accounts.vesk.test/OAuth/RequestToken"},
      {"https://accounts.vesk.test", "https://accounts.vesk.test/"},
  };
  for (const auto& c : cases) EXPECT_EQ(str(baseStringUri(QUrl(c.url))), c.base) << c.url;
}

// The worked example of the OAuth 1.0 protocol's definition: a signed request
// with query, body and protocol parameters, and its known signature.
TEST(OAuthSignature, MatchesThePublishedExample) {
  // The values stand here decoded and unsorted. Both entries named "a3" must survive, so the
  // parameters are a list and not a map.
  const OAuthParameters parameters = {
      {"b5", "=%3D"},
      {"a3", "a"},
      {"c@", ""},
      {"a2", "r b"},
      {"oauth_consumer_key", "9djdj82h48djs9d2"},
      {"oauth_token", "kkg2d1bg8f75shh5"},
      {"oauth_signature_method", "HMAC-SHA1"},
      {"oauth_timestamp", "137131201"},
      {"oauth_nonce", "7d8f3e4a"},
      {"c2", ""},
      {"a3", "2 q"},
  };
  // The method is given in lower case and has to come out as POST. The URL's query repeats
  // parameters that are already in the list, and each may appear only once in the result.
  const QByteArray base = signatureBaseString(
      "post", QUrl("http://example.com/request?b5=%3D%253D&a3=a&c%40=&a2=r%20b"), parameters);
  // Sorting goes by encoded names: "c@" becomes "c%40" and comes before "c2", although a bare "@"
  // would sort after "2". Equal names are ordered by value, so "2 q" precedes "a". The pairs are
  // then encoded a second time as a whole: "=%3D" is first "%3D%253D" and then "%253D%25253D".
  EXPECT_EQ(
      str(base),
      "POST&http%3A%2F%2Fexample.com%2Frequest&a2%3Dr%2520b%26a3%3D2%2520q%26a3%3Da%26b5%3D%253D%25253D%26c%"
      "2540%"
      "3D%26c2%3D%26oauth_consumer_key%3D9djdj82h48djs9d2%26oauth_nonce%3D7d8f3e4a%26oauth_signature_method%"
      "3DHMAC-SHA1%26oauth_timestamp%3D137131201%26oauth_token%3Dkkg2d1bg8f75shh5");

  const QByteArray photos =
      "GET&http%3A%2F%2Fphotos.example.net%2Fphotos&file%3Dvacation.jpg%26oauth_consumer_key%"
      "3Ddpf43f3p2l4k3l03%"
      "26oauth_nonce%3Dkllo9940pd9333jh%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D1191242096%"
      "26oauth_"
      "token%3Dnnch734d00sl2jdk%26oauth_version%3D1.0%26size%3Doriginal";
  // The two secrets together form the key, so their order matters. The 20 bytes of the digest come
  // out as 28 Base64 characters.
  EXPECT_EQ(str(hmacSha1Signature(photos, "kd94hf93k423kf44", "pfsferu6ol9j7j98")),
            "tR3+Ty81lMeYAr/Fid0kMTYa/WM=");
}

// The value contains "&" and "=" itself, so the decoder must split the pairs before it undoes the
// escapes; the other way round, the value would fall apart into new pairs.
TEST(OAuthSignature, FormDecodingReadsWhatFormEncodingWrote) {
  const OAuthParameters values = {{"x_oauth_tnwk_product_line_code", QString::fromUtf8("Lí nea+&=%1")},
                                  {"empty", ""}};
  EXPECT_EQ(formDecode(formEncode(values)), values);
  // A "+" is read as a space, and a name without "=" is kept with an empty value. rawReplyPairs
  // below skips such a name.
  EXPECT_EQ(formDecode("a=b+c&d=%C3%BC&e"),
            (OAuthParameters{{"a", "b c"}, {"d", QString::fromUtf8("ü")}, {"e", ""}}));
}

TEST(OAuthSignature, NoncesDifferAndHave32HexDigits) {
  const QString a = newNonce(), b = newNonce();
  EXPECT_NE(a, b);
  // 32 hexadecimal digits stand for 16 bytes.
  EXPECT_EQ(a.size(), 32);
  EXPECT_FALSE(QByteArray::fromHex(a.toLatin1()).isEmpty());
}

// An expired message can be reported in two ways: by its own name, or as a system error whose
// additional info names the timestamp. Blanks around names and values do not matter, and whatever
// is not recognised counts as a plain request error.
TEST(ReplyRules, ProblemCodes) {
  const struct {
    const char* body;
    veskQ7ServicesError code;
  } cases[] = {
      {"xoauth_problem=message_expired", veskQ7ServicesMessageExpired},
      {"xoauth_problem = message_expired &xoauth_problem_advice=x", veskQ7ServicesMessageExpired},
      {"xoauth_problem=system_error&xoauth_additional_error_info=timestamp_mismatch",
       veskQ7ServicesMessageExpired},
      {"xoauth_problem=system_error&xoauth_additional_error_info=other", veskQ7ServicesRequestError},
      {"xoauth_problem=signature_invalid", veskQ7ServicesRequestError},
      // A part without "=" makes the pairs unreadable, whatever they say.
      {"xoauth_problem=message_expired&broken", veskQ7ServicesRequestError},
      {"<p>xoauth_problem</p>", veskQ7ServicesRequestError},
  };
  for (const auto& c : cases) EXPECT_EQ(problemCode(c.body), c.code) << c.body;
}

TEST(ReplyRules, ProblemNameForTheLogIsOnlyTheProblem) {
  // The reply also carries a token, which must not reach the log, so just the value of the problem
  // is returned.
  EXPECT_EQ(str(problemName("oauth_token=t0k3n&xoauth_problem=token_rejected")), "token_rejected");
  // The problem stands first and is well formed, but the later part without "=" makes the whole
  // reply unreadable, as it does for problemCode.
  EXPECT_EQ(str(problemName("xoauth_problem=message_expired&oauth_token")), "(unreadable)");
}

TEST(ReplyRules, RawPairsAreTakenAsTheyStand) {
  using Pairs = QList<QPair<QByteArray, QByteArray>>;
  // Nothing is decoded or trimmed: "%2B" stays an escape and " s " keeps its blanks, whereas
  // formDecode would turn "t%2B1" into "t+1".
  EXPECT_EQ(rawReplyPairs("oauth_token=t%2B1&oauth_token_secret= s &x_oauth_user_guid=u"),
            (Pairs{{"oauth_token", "t%2B1"}, {"oauth_token_secret", " s "}, {"x_oauth_user_guid", "u"}}));
  // A pair without "=" has no value and is skipped; nothing past a pair is read.
  EXPECT_EQ(rawReplyPairs("oauth_token&x_oauth_user_guid=a=b"), (Pairs{{"x_oauth_user_guid", "a"}}));
  EXPECT_TRUE(rawReplyPairs("").isEmpty());
}

// An empty string stands for every kind of failure as well as for an empty element. In the row
// with g-4 the text is complete before the missing end tag, so a guid counts only once the whole
// document has proved well-formed.
TEST(ReplyRules, OrduGuidIsTheFirstElementsText) {
  const struct {
    const char* body;
    const char* guid;
  } cases[] = {
      {"<User><OrduGuid>g-1</OrduGuid><OrduGuid>g-2</OrduGuid></User>", "g-1"},
      {"<?xml version=\"1.0\"?><a><b><OrduGuid> g-3 </OrduGuid></b></a>", "g-3"},
      {"<User><OrduGuid></OrduGuid></User>", ""},
      {"<User><OrduGuid>   </OrduGuid></User>", ""},
      {"<User><OrduGuid>g-4</OrduGuid>", ""},  // not well-formed
      {"OrduGuid=g-5", ""},
      // No record the service sends is shaped like these: they are refused before a parser reads them.
      {"<!DOCTYPE User [<!ENTITY g \"g-6\">]><User><OrduGuid>&g;</OrduGuid></User>", ""},
      {"<User a1='1' a2='2' a3='3' a4='4' a5='5' a6='6' a7='7' a8='8' a9='9' a10='10' a11='11' a12='12' "
       "a13='13' a14='14' a15='15' a16='16' a17='17' a18='18' a19='19' a20='20' a21='21' a22='22' a23='23' "
       "a24='24' a25='25' a26='26' a27='27' a28='28' a29='29' a30='30' a31='31' a32='32' a33='33' a34='34' "
       "a35='35' a36='36' a37='37' a38='38' a39='39' a40='40' a41='41' a42='42' a43='43' a44='44' a45='45' "
       "a46='46' a47='47' a48='48' a49='49' a50='50' a51='51' a52='52' a53='53' a54='54' a55='55' a56='56' "
       "a57='57' a58='58' a59='59' a60='60' a61='61' a62='62' a63='63' a64='64' a65='65'>"
       "<OrduGuid>g-7</OrduGuid></User>",
       ""},
  };
  for (const auto& c : cases) EXPECT_EQ(str(orduGuid(c.body)), c.guid) << c.body;
  // Nesting: as deep as a record may be, and one level more.
  const auto nested = [](int levels) {
    // The guid element is itself one level, hence levels - 1 wrappers: nested(32) has 31 "a"
    // elements around it.
    return QByteArray("<a>").repeated(levels - 1) + "<OrduGuid>g</OrduGuid>" +
           QByteArray("</a>").repeated(levels - 1);
  };
  EXPECT_EQ(str(orduGuid(nested(32))), "g");
  EXPECT_EQ(str(orduGuid(nested(33))), "");
  // A reader that called itself once per level could run out of stack at this depth; the answer
  // must still be a plain empty string.
  EXPECT_EQ(str(orduGuid(nested(40000))), "");
}

TEST(ReplyRules, ErrorTexts) {
  // EXPECT_STREQ compares the characters; EXPECT_EQ would compare the two pointers.
  EXPECT_STREQ(oauthErrorText(0), "No error");
  EXPECT_STREQ(oauthErrorText(4), "Authorization error: trying to access a resource without tokens.");
  EXPECT_STREQ(oauthErrorText(7), "Manager error, UNKNOWN ERROR!");
}

// Case is ignored in the path too, as the second row shows. The third and fourth rows carry the
// allow address inside a query or a fragment, where a plain search of the text would find it on a
// page that is something else.
TEST(PageRules, AllowPageMatchesOnlyBeforeQueryAndFragment) {
  const QString allow = "https://accounts.vesk.test/OAuth/Allow";
  const struct {
    const char* url;
    bool allowPage;
  } cases[] = {
      {"https://accounts.vesk.test/OAuth/Allow?oauth_token=x", true},
      {"HTTPS://ACCOUNTS.vesk.test/oauth/allow", true},
      {"https://accounts.vesk.test/OAuth/Authorize?next=https://accounts.vesk.test/OAuth/Allow", false},
      {"https://evil.vesk.test/page#https://accounts.vesk.test/OAuth/Allow", false},
      {"https://accounts.vesk.test/OAuth/Authorize", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isAllowPage(c.url, allow), c.allowPage) << c.url;
  // An empty allow address must match no page; taken as a beginning, it would match every one.
  EXPECT_FALSE(isAllowPage("https://a/", ""));
}

TEST(PageRules, AuthorizationUrlKeepsPlusAndLettersOutsideAscii) {
  QUrl page("https://accounts.vesk.test/OAuth/Authorize");
  // Strict mode takes the text as already encoded, so the "+" and the escapes reach the function
  // unchanged.
  page.setQuery("oauth_token=a+b%26c%20d%C3%BC", QUrl::StrictMode);
  const QUrl loaded = authorizationLoadUrl(page);
  // A server that reads the query as form data turns a bare "+" into a space, so the token "a+b"
  // would arrive as "a b" unless the plus is sent as "%2B". Escapes that are already there must
  // not be encoded again.
  EXPECT_EQ(str(loaded.toEncoded()),
            "https://accounts.vesk.test/OAuth/Authorize?oauth_token=a%2Bb%26c%20d%C3%BC&viewmode=desktop");
}

// The decision is a list of permitted schemes, not of forbidden ones, so an unknown scheme such as
// x-scheme-handler is refused without being named anywhere.
TEST(PageRules, OnlyWebAndMailLinksGoToTheSystem) {
  const struct {
    const char* url;
    bool handedOn;
  } cases[] = {
      {"https://www.vesk.test/terms", true}, {"HTTP://www.vesk.test/", true}, {"MAILTO:help@vesk.test", true},
      {"file:///etc/passwd", false},         {"javascript:alert(1)", false},  {"smb://host/share", false},
      {"x-scheme-handler:run", false},
  };
  for (const auto& c : cases) EXPECT_EQ(mayHandToSystem(QUrl(c.url)), c.handedOn) << c.url;
  EXPECT_TRUE(isMailLink(QUrl("MailTo:a@b")));
  // What counts is the scheme; "mailto" at the start of a host name does not make a mail link.
  EXPECT_FALSE(isMailLink(QUrl("https://mailto.vesk.test/")));
}

TEST(PageRules, LocaleAndLanguageHeader) {
  EXPECT_EQ(str(windowLocale("de_DE")), "de-DE");
  EXPECT_EQ(str(windowLocale(QString::fromUtf8("zh_Hant_TW"))), "zh-Hant-TW");
  // A client's locale must not add header lines or parameters of its own:
  // the tag ends where a character it cannot hold comes.
  EXPECT_EQ(str(windowLocale("de_DE\r\nX-Injected: yes")), "de-DE");
  EXPECT_EQ(str(windowLocale(QString::fromUtf8("fr_FR;q=1, *\tü"))), "fr-FR");
  // The tag is cut at the "ü", not cleaned of it: skipping the letter would give "de-DE". For the
  // same reason a leading blank in the next line leaves nothing.
  EXPECT_EQ(str(windowLocale(QString::fromUtf8("deü_DE"))), "de");
  EXPECT_EQ(str(windowLocale(" de_DE")), "");
  EXPECT_EQ(str(acceptLanguage("de-DE")), "de-DE,en-US;q=0.5");
  // The en-US fallback is added even when the language is en-US already.
  EXPECT_EQ(str(acceptLanguage("en-US")), "en-US,en-US;q=0.5");
}

}  // namespace
