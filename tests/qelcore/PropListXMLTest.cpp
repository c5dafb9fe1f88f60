/*
 * Checks the XML form of property lists from both sides: what the writer produces, what the reader
 * accepts and refuses, and what is left behind when either fails. Round-trip tests save a list to
 * a file in a temporary home folder, load it again and compare; reader tests mostly assemble
 * documents from small string helpers and load them from a buffer. The failure tests share one
 * pattern: fill a list or a file with known content, provoke the exception, then require that
 * content to be unchanged. Tables of named cases carry most of the detail, and the name goes into
 * the trace so that a failure points to its row.
 */
#include <qelcore/proplist/PropListXML.h>

#include <signal.h>
#include <sys/resource.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qelcore/filesupport/FileException.h>
#include <qelcore/utility/Unicode.h>

#include "FileBytes.h"
#include "TempHome.h"

namespace qelcore::proplist {
namespace {

using filesupport::File;
using utility::UTF8ToUTF16;
using utils::LoadPropList;
using utils::LoadPropListFromBuffer;
using utils::SavePropList;
using utils::WritePropList;

// Gives the tests two views of one file under the temporary home: PathOf for std::filesystem and
// the byte helpers, FileOf for the library, whose File is built from a UTF-16 path.
class PropListXMLTest : public ozr::testing::TempHomeTest {
 protected:
  std::filesystem::path PathOf(const std::string& name) const { return home() / name; }
  File FileOf(const std::string& name) const { return File(UTF8ToUTF16(PathOf(name).string())); }

  // Writes to the same list.xml on each call, so a test may call it repeatedly and only the latest
  // list is on disk. The list it loads into starts empty, so whatever it returns came from the
  // file. The calls that expect a load to succeed pass 0 as the last argument; a test further down
  // shows that 1 is refused.
  PropList SaveAndLoad(const PropList& list) const {
    SavePropList(FileOf("list.xml"), list);
    PropList loaded;
    LoadPropList(FileOf("list.xml").FullPath(), loaded, 0);
    return loaded;
  }
};

// A document around the given content of the top-level prop.list.
std::string Document(const std::string& listContent) {
  // The line ends are CR LF like those of the writer, and the content goes in as it stands, which
  // lets a caller place broken markup inside an otherwise correct document.
  return "<?xml version='1.0'?>\r\n<prop.map version='4'><prop.list>" + listContent + "</prop.list></prop.map>\r\n";
}

// Neither part is escaped: the value must be a whole element, and a key may contain markup, which
// several cases rely on to put comments or elements inside it.
std::string Pair(const std::string& key, const std::string& value) {
  return "<prop.pair><key>" + key + "</key>" + value + "</prop.pair>";
}

// Builds a document whose lists are depth levels deep, counting the top-level one. Nested(1) is a
// single list with a leaf; Nested(3) wraps that leaf's pair twice, and Document adds the third
// list. The wrapping key is "n" at each level, which lets a test walk down to the innermost list.
std::string Nested(int depth) {
  std::string content = Pair("leaf", "<true/>");
  for (int i = 1; i < depth; ++i) content = Pair("n", "<prop.list>" + content + "</prop.list>");
  return Document(content);
}

// Each text is one that a careless writer or reader would change. An XML parser turns a raw CR, or
// CR LF, into a single LF, so a carriage return survives only when written as a character
// reference. White space at the ends or on its own is lost if the reader trims. Text that already
// looks like a reference, such as "&#13; &lt;", needs its ampersands escaped, or it would come
// back as the characters it names. The sequence "]]>" may not stand unescaped in text.
const char* const kAwkwardTexts[] = {
    "",
    "  ",
    " leading and trailing ",
    "<tag attr=\"v\">&amp;</tag>",
    "'single' \"double\" ]]> >",
    "line\nfeed",
    "carriage\rreturn",
    "\r",
    "\n",
    "\r\n\r\n",
    "\n\r",
    "\ttabs\t\t",
    "&#13; &lt; written out",
    "caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80",
    "\xC2\xA0non-breaking\xEF\xBF\xBD",
};

TEST_F(PropListXMLTest, AwkwardTextSurvivesAsKeyAndAsEitherStringValue) {
  for (const char* text : kAwkwardTexts) {
    // PrintToString escapes control characters, so a failure with "\r" or "\n" can still be told
    // apart in the trace.
    SCOPED_TRACE(::testing::PrintToString(std::string(text)));
    PropList list;
    list.SetString("ustring", UTF8ToUTF16(text));
    list.SetUTF8String("string", text);
    // The nested list puts the text through the writing of keys, which is separate from that of
    // values; for the first text this makes an empty key.
    list.AddPropList("keys")->SetInt(text, 1);
    const PropList loaded = SaveAndLoad(list);
    EXPECT_EQ(loaded, list);
    UString ustring;
    UTF8String string;
    int marker = 0;
    // The values are also read one by one, so the test does not rest on operator== alone to notice
    // a changed text.
    ASSERT_TRUE(loaded.GetString("ustring", ustring));
    EXPECT_EQ(ustring, UTF8ToUTF16(text));
    ASSERT_TRUE(loaded.GetUTF8String("string", string));
    EXPECT_EQ(string, text);
    ASSERT_NE(loaded.FindPropList("keys"), nullptr);
    EXPECT_TRUE(loaded.FindPropList("keys")->GetInt(text, marker));
  }
}

TEST_F(PropListXMLTest, NumbersAndBooleansSurviveExactly) {
  const int ints[] = {0, -1, 1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
  const unsigned int uints[] = {0u, 1u, 2147483648u, std::numeric_limits<unsigned int>::max()};
  // Covers both zeros, fractions with no exact binary form, the ends of the normal range, the
  // smallest subnormal and both infinities. NaN is left out because its exact bits are not
  // required to survive; it gets its own check below.
  const double doubles[] = {0.0,
                            -0.0,
                            0.1,
                            -2.5,
                            1.0 / 3.0,
                            1e300,
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
  for (int value : ints) {
    SCOPED_TRACE(value);
    PropList list;
    list.SetInt("v", value);
    int read = 0;
    ASSERT_TRUE(SaveAndLoad(list).GetInt("v", read));
    EXPECT_EQ(read, value);
  }
  for (unsigned int value : uints) {
    SCOPED_TRACE(value);
    PropList list;
    list.SetUInt("v", value);
    unsigned int read = 0;
    ASSERT_TRUE(SaveAndLoad(list).GetUInt("v", read));
    EXPECT_EQ(read, value);
  }
  for (double value : doubles) {
    SCOPED_TRACE(value);
    PropList list;
    list.SetDouble("v", value);
    double read = 7;
    ASSERT_TRUE(SaveAndLoad(list).GetDouble("v", read));
    // The bits are compared because -0.0 == 0.0 is true, so an ordinary comparison would miss a
    // lost sign. It also demands that 0.1 and 1.0 / 3.0 come back without any rounding difference.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(value));
  }
  PropList nan;
  nan.SetDouble("v", std::numeric_limits<double>::quiet_NaN());
  double read = 7;
  ASSERT_TRUE(SaveAndLoad(nan).GetDouble("v", read));
  EXPECT_TRUE(std::isnan(read));

  PropList flags;
  flags.SetBool("yes", true);
  flags.SetBool("no", false);
  EXPECT_EQ(SaveAndLoad(flags), flags);
}

TEST_F(PropListXMLTest, TreesOfEveryTypeSurvive) {
  PropList list;
  PropList* group = list.AddPropList("OZR");
  group->SetBool("WarnOnRemove", true);
  group->SetDouble("IdleTime", 2.0);
  group->SetUInt("XMPExportOptions", 10);
  group->SetString("OutputFilePath", u"/home/u/Movies");
  PropList* window = group->AddPropList("WindowPos");
  window->SetInt("Left", -100);
  window->SetInt("Bottom", 735);
  // This list stays empty on purpose: it must come back as an empty list under its key and not be
  // dropped. The last check asks the same of a wholly empty top-level list.
  group->AddPropList("MainWindowState");
  list.SetUTF8String("id", "doc-1");
  EXPECT_EQ(SaveAndLoad(list), list);
  EXPECT_EQ(SaveAndLoad(PropList()), PropList());
}

TEST_F(PropListXMLTest, WrittenDocumentHasTheExactForm) {
  PropList list;
  list.SetInt("Left", -5);
  list.SetUInt("Mask", 10);
  // The carriage return serves two checks below: it must be written as &#13;, and it must not
  // appear as a raw CR, which the scan over the line ends would report.
  list.SetString("Text", u"a\rb");
  list.SetDouble("Time", 2.0);
  list.SetBool("On", true);
  SavePropList(FileOf("form.xml"), list);
  const std::string bytes = ozr::testing::ReadFileBytes(PathOf("form.xml"));
  EXPECT_EQ(bytes, WritePropList(list));

  // With a start position of 0, rfind can match only at the very beginning, so this tests for a
  // prefix without searching the rest of the document.
  EXPECT_EQ(bytes.rfind("<?xml version='1.0'?>\r\n<prop.map version='4'>\r\n", 0), 0u) << bytes;
  EXPECT_TRUE(bytes.ends_with("</prop.map>\r\n")) << bytes;
  // Walks the bytes and requires each LF to follow a CR and each CR to precede an LF. The two
  // index checks keep the neighbour in range, so a lone LF at the start or a lone CR at the end
  // counts as a failure.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at byte " << i;
    if (bytes[i] == '\r') EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "bare CR at byte " << i;
  }
  EXPECT_NE(bytes.find("<key>Left</key>"), std::string::npos);
  EXPECT_NE(bytes.find("<int type='signed' size='32'>-5</int>"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("<int type='unsigned' size='32'>10</int>"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("<ustring>a&#13;b</ustring>"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("<float>2</float>"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("<true/>"), std::string::npos) << bytes;
  // One prop.list at the top, its pairs in key order.
  EXPECT_LT(bytes.find("<key>Left</key>"), bytes.find("<key>Mask</key>"));
  // "Text" was set before "On", so finding On first shows that the pairs follow key order and not
  // the order in which they were set.
  EXPECT_LT(bytes.find("<key>On</key>"), bytes.find("<key>Text</key>"));
}

TEST_F(PropListXMLTest, ReaderAcceptsOtherSpellingsOfTheSameForm) {
  struct Case {
    const char* what;
    std::string document;
    PropList expected;
  };
  PropList number;
  number.SetInt("n", 5);
  PropList spaces;
  spaces.SetUTF8String("s", "  ");
  PropList joined;
  // The document spells this value in three pieces: "a" with an escaped '<', a CDATA section
  // holding "b>", and a plain "c". The reader has to join them into "a<b>c".
  joined.SetString("u", u"a<b>c");
  PropList empties;
  // Each value here has two spellings, a self-closing tag and a start tag with its end tag. For
  // the list the spelled-out form also holds a line break, which must not count as text.
  empties.SetUTF8String("s", "");
  empties.SetBool("t", true);
  empties.AddPropList("l");
  PropList lastWins;
  lastWins.SetBool("k", false);
  PropList besideMarkup;
  // Comments and processing instructions vanish without taking the white space beside them. The
  // key is a space, "k" and a space. The string is a space, "a", one space on each side of the
  // comment, "b" and a space, giving " a  b ". The ustring is only the two spaces around its
  // comment.
  besideMarkup.SetUTF8String(" k ", " a  b ");
  besideMarkup.SetString("u", u"  ");
  // The rows vary what XML itself leaves open, such as the quote style, the attribute order, line
  // ends and an optional declaration, while the expected list stays the same for several of them.
  const Case cases[] = {
      {"double quotes, no declaration, LF line ends",
       "<prop.map version=\"4\">\n <prop.list>\n  <prop.pair>\n   <key>n</key>\n   <int type=\"signed\" "
       "size=\"32\">5</int>\n  </prop.pair>\n </prop.list>\n</prop.map>",
       number},
      {"byte-order mark, comments and a processing instruction",
       "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?><!-- c --><prop.map version='4'><?pi x?><prop.list>"
       "<!-- c -->" +
           Pair("n", "<int size='32' type='signed'>5</int>") + "</prop.list></prop.map>",
       number},
      {"a full XML declaration in other cases and quotes",
       "<?xml version=\"1.0\" encoding=\"utf-8\" standalone='yes' ?>\n<prop.map version='4'><prop.list>" +
           Pair("n", "<int type='signed' size='32'>5</int>") + "</prop.list></prop.map>",
       number},
      {"an ampersand in a comment and a processing instruction around the root element",
       "<!-- & --><?pi &amp?>\n<prop.map version='4'><prop.list>" + Pair("n", "<int type='signed' size='32'>5</int>") +
           "</prop.list></prop.map>\n<!-- & --><?pi &?>\n",
       number},
      {"white space only value", Document(Pair("s", "<string>  </string>")), spaces},
      {"text in pieces", Document(Pair("u", "<ustring>a&lt;<![CDATA[b>]]>c</ustring>")), joined},
      {"empty elements spelled out",
       Document(Pair("s", "<string/>") + Pair("t", "<true></true>") + Pair("l", "<prop.list>\r\n</prop.list>")),
       empties},
      {"the same key twice", Document(Pair("k", "<true/>") + Pair("k", "<false/>")), lastWins},
      {"white space beside a comment, a processing instruction and a CDATA section in a text",
       Document(Pair(" <!-- c -->k<?pi x?> ", "<string> <![CDATA[a]]> <!-- c --> <![CDATA[b]]> </string>") +
                Pair("u", "<ustring> <!-- c --> </ustring>")),
       besideMarkup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PropList list;
    // A successful load replaces the old contents and does not merge with them, so this key must
    // be gone afterwards.
    list.SetInt("previous", 1);
    LoadPropListFromBuffer(c.document, list);
    EXPECT_EQ(list, c.expected);
  }
}

TEST_F(PropListXMLTest, MalformedDocumentsAreRejectedAndLeaveTheListAsItWas) {
  struct Case {
    const char* what;
    std::string document;
  };
  // Each row should break one rule of XML or of the form, so that a lost check shows up under its
  // own name. The cut at 60 bytes lands inside a tag: declaration and line end take 23 bytes,
  // prop.map 22 and prop.list 11, which leaves only "<pro" of the pair. The integer rows sit one
  // step outside the 32-bit ranges, for example 2147483648 and 4294967296. The row with a NUL byte
  // passes its length, 20, because a plain C string would end at the NUL.
  const Case cases[] = {
      {"empty input", ""},
      {"not XML", "prop.map version 4"},
      {"cut short", Document(Pair("n", "<true/>")).substr(0, 60)},
      {"mismatched end tag", "<prop.map version='4'><prop.list></prop.map></prop.list>"},
      {"wrong root", "<prop.list></prop.list>"},
      {"two roots", Document("") + "<prop.map version='4'><prop.list/></prop.map>"},
      {"text after the root element", Document("") + "junk"},
      {"text before the root element", "junk" + Document("")},
      {"one character after the root element", Document("") + "x"},
      {"one character right after the root's end tag", "<prop.map version='4'><prop.list/></prop.map>x"},
      {"a lone '>' after the root element", Document("") + ">"},
      {"a CDATA section after the root element", Document("") + "<![CDATA[ ]]>"},
      {"a reference to white space after the root element", Document("") + "&#32;"},
      {"a reference to white space before the root element", "&#x9;<prop.map version='4'><prop.list/></prop.map>"},
      {"an empty CDATA section before the root element", "<![CDATA[]]>" + Document("")},
      {"an XML declaration after white space", " " + Document("")},
      {"an XML declaration in the root element", "<prop.map version='4'><?xml version='1.0'?><prop.list/></prop.map>"},
      {"an XML declaration after the root element", Document("") + "<?xml version='1.0'?>"},
      {"two XML declarations", "<?xml version='1.0'?>" + Document("")},
      {"an XML declaration in capitals", "<?XML version='1.0'?><prop.map version='4'><prop.list/></prop.map>"},
      {"an XML declaration without a version", "<?xml encoding='UTF-8'?><prop.map version='4'><prop.list/></prop.map>"},
      {"an XML declaration of version 2.0", "<?xml version='2.0'?><prop.map version='4'><prop.list/></prop.map>"},
      {"an XML declaration naming an encoding other than UTF-8",
       "<?xml version='1.0' encoding='ISO-8859-1'?><prop.map version='4'><prop.list>" +
           Pair("k", "<string>\xC3\xA9</string>") + "</prop.list></prop.map>"},
      {"an XML declaration with an unknown attribute",
       "<?xml version='1.0' format='4'?><prop.map version='4'><prop.list/></prop.map>"},
      {"no version", "<prop.map><prop.list/></prop.map>"},
      {"the version twice", "<prop.map version='4' version='4'><prop.list/></prop.map>"},
      {"an int's type twice", Document(Pair("k", "<int type='signed' size='32' type='unsigned'>1</int>"))},
      {"an attribute twice on a key", Document("<prop.pair><key a='1' a='2'>k</key><true/></prop.pair>")},
      {"an attribute twice on a nested list", Document(Pair("k", "<prop.list a='1' a='1'/>"))},
      {"wrong version", "<prop.map version='3'><prop.list/></prop.map>"},
      {"no top-level list", "<prop.map version='4'></prop.map>"},
      {"two top-level lists", "<prop.map version='4'><prop.list/><prop.list/></prop.map>"},
      {"unknown element in a list", Document("<prop.entry/>")},
      {"text in a list", Document("stray")},
      {"unknown value element", Document(Pair("k", "<double>1</double>"))},
      {"pair without a key", Document("<prop.pair><true/></prop.pair>")},
      {"pair without a value", Document("<prop.pair><key>k</key></prop.pair>")},
      {"pair with two values", Document(Pair("k", "<true/><false/>"))},
      {"value before the key", Document("<prop.pair><true/><key>k</key></prop.pair>")},
      {"element inside a key", Document(Pair("<b>k</b>", "<true/>"))},
      {"element inside a string", Document(Pair("k", "<string>a<b/></string>"))},
      {"text in a boolean", Document(Pair("k", "<true>yes</true>"))},
      {"signed int too large", Document(Pair("k", "<int type='signed' size='32'>2147483648</int>"))},
      {"signed int too small", Document(Pair("k", "<int type='signed' size='32'>-2147483649</int>"))},
      {"unsigned int negative", Document(Pair("k", "<int type='unsigned' size='32'>-1</int>"))},
      {"unsigned int too large", Document(Pair("k", "<int type='unsigned' size='32'>4294967296</int>"))},
      {"int with trailing text", Document(Pair("k", "<int type='signed' size='32'>12x</int>"))},
      {"int with leading space", Document(Pair("k", "<int type='signed' size='32'> 12</int>"))},
      {"int with leading space before a comment",
       Document(Pair("k", "<int type='signed' size='32'> <!-- c -->12</int>"))},
      {"empty int", Document(Pair("k", "<int type='signed' size='32'></int>"))},
      {"int without a type", Document(Pair("k", "<int size='32'>1</int>"))},
      {"int of unknown type", Document(Pair("k", "<int type='long' size='32'>1</int>"))},
      {"int of size 64", Document(Pair("k", "<int type='signed' size='64'>1</int>"))},
      {"int without a size", Document(Pair("k", "<int type='signed'>1</int>"))},
      {"float not a number", Document(Pair("k", "<float>abc</float>"))},
      {"float with trailing text", Document(Pair("k", "<float>1.5s</float>"))},
      {"float out of range", Document(Pair("k", "<float>1e999</float>"))},
      {"empty float", Document(Pair("k", "<float/>"))},
      {"lists nested 257 deep", Nested(257)},
      {"invalid UTF-8 in a value", Document(Pair("k", "<string>\xFF</string>"))},
      {"invalid UTF-8 in a key", Document(Pair("\xC3", "<true/>"))},
      {"overlong UTF-8", Document(Pair("k", "<ustring>\xC0\xAF</ustring>"))},
      {"UTF-8 encoded surrogate", Document(Pair("k", "<ustring>\xED\xA0\x80</ustring>"))},
      {"invalid UTF-8 in a comment", Document("<!-- \xFE -->")},
      {"raw control character", Document(Pair("k", "<string>\x01</string>"))},
      {"NUL byte", Document(Pair("k", std::string("<string>a\0b</string>", 20)))},
      {"reference to a control character", Document(Pair("k", "<string>&#1;</string>"))},
      {"reference to NUL", Document(Pair("k", "<string>a&#0;b</string>"))},
      {"reference to a surrogate", Document(Pair("k", "<ustring>&#xD800;</ustring>"))},
      {"reference beyond Unicode", Document(Pair("k", "<ustring>&#x110000;</ustring>"))},
      {"malformed reference", Document(Pair("k", "<string>&#x;</string>"))},
      {"document type declaration",
       "<!DOCTYPE prop.map [<!ENTITY e 'x'>]>" + Document(Pair("k", "<string>&e;</string>"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PropList list;
    list.AddPropList("kept")->SetInt("n", 1);
    // A deep copy, so a reader that altered the nested list in place before throwing would be
    // found out by the comparison.
    const PropList before = list;
    EXPECT_THROW(LoadPropListFromBuffer(c.document, list), proplist_exception);
    EXPECT_EQ(list, before);

    // The same bytes go through the file route as well. It must raise proplist_exception, not
    // file_exception, because the file can be read and only its content is wrong; that holds for
    // the empty file too.
    ozr::testing::WriteFileBytes(PathOf("bad.xml"), c.document);
    EXPECT_THROW(LoadPropList(FileOf("bad.xml").FullPath(), list, 0), proplist_exception);
    EXPECT_EQ(list, before);
  }
}

// Documents that are not well-formed XML, carry an attribute the form does not
// define (which a write would drop) or spell a float outside its grammar are
// refused; the forms beside each of them are read.
TEST_F(PropListXMLTest, OnlyTheFormIsReadNotItsNearNeighbours) {
  // These three documents are correct by themselves and are used in both tables. The refused rows
  // add a stray '<' at the end, and the accepted rows add white space or a comment. They contain a
  // comment, a CDATA section and a processing instruction respectively, so the check of the tail
  // is tried beside each kind of markup.
  const std::string withComment = "<?xml version='1.0'?>\r\n<!-- c --><prop.map version='4'><prop.list/></prop.map>";
  const std::string withCData = Document(Pair("s", "<string><![CDATA[x]]></string>"));
  const std::string root = "<prop.map version='4'><prop.list/></prop.map>";
  const std::string withPI = "<?xml version='1.0'?><?pi x?>" + root;
  const std::string list = "<prop.list/>";
  // Takes the attributes as raw text, so a row decides on their number, order, quotes and spacing.
  const auto Map = [](const std::string& attributes, const std::string& content) {
    return "<prop.map " + attributes + ">" + content + "</prop.map>";
  };
  const auto Float = [](const std::string& text) { return Document(Pair("f", "<float>" + text + "</float>")); };
  // The float rows are mostly spellings that strtod would take, such as "5.", ".5", "INFINITY" and
  // "nan(123)". The form is narrower: a point needs digits on both sides, and the special values
  // are in lower case with nothing after them. A reader that handed the text straight to such a
  // function would fail here.
  const struct {
    const char* what;
    std::string document;
  } refused[] = {
      {"a stray '<' after the root and white space, with a comment", withComment + " <"},
      {"a stray '<' after the root and a line end, with a CDATA section", withCData + "<"},
      {"a stray '<' after the root and white space, with a processing instruction", withPI + "\t<"},
      {"an unknown attribute on prop.map", Map("version='4' mode='x'", list)},
      {"an unknown attribute before the version", Map("mode='x' version='4'", list)},
      {"a namespace on prop.map", Map("version='4' xmlns='urn:x'", list)},
      {"an attribute on the top-level prop.list", Map("version='4'", "<prop.list sorted='1'/>")},
      {"an attribute on a nested prop.list", Document(Pair("l", "<prop.list a='1'/>"))},
      {"an attribute on prop.pair", Document("<prop.pair id='1'><key>k</key><true/></prop.pair>")},
      {"an attribute on key", Document("<prop.pair><key lang='en'>k</key><true/></prop.pair>")},
      {"a third attribute on int", Document(Pair("i", "<int type='signed' size='32' base='16'>1</int>"))},
      {"an unknown attribute first on int", Document(Pair("i", "<int base='16' type='signed' size='32'>1</int>"))},
      {"an attribute on float", Document(Pair("f", "<float unit='s'>1</float>"))},
      {"an attribute on string", Document(Pair("s", "<string xml:space='preserve'>a</string>"))},
      {"an attribute on ustring", Document(Pair("u", "<ustring a=''>a</ustring>"))},
      {"an attribute on true", Document(Pair("t", "<true a='1'/>"))},
      {"an attribute on false", Document(Pair("t", "<false a='1'/>"))},
      {"a processing instruction whose target runs into '?'", "<?pi?x?>" + root},
      {"a processing instruction whose target runs into '&'", "<?pi&x?>" + root},
      {"a processing instruction whose target runs into a quote", "<?xml version='1.0'?>\r\n<?pi\"x\"?>" + root},
      {"a malformed processing instruction in a list", Document("<?pi/?>")},
      {"a float ending in '.'", Float("5.")},
      {"a float starting with '.'", Float(".5")},
      {"a negative float starting with '.'", Float("-.5")},
      {"a float with '.' before its exponent", Float("1.e5")},
      {"INFINITY", Float("INFINITY")},
      {"infinity", Float("infinity")},
      {"inf in capitals", Float("INF")},
      {"NaN in mixed case", Float("NaN")},
      {"a NaN with a payload", Float("nan(123)")},
      {"a negative NaN with a payload", Float("-nan(1)")},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    PropList read;
    read.SetInt("previous", 1);
    // Comparing with this copy shows that a refusal leaves even an unrelated key in place.
    const PropList before = read;
    EXPECT_THROW(LoadPropListFromBuffer(c.document, read), proplist_exception);
    EXPECT_EQ(read, before);
  }

  PropList empty;
  PropList text;
  text.SetUTF8String("s", "x");
  PropList number;
  number.SetInt("i", 1);
  // The counterpart of the refused table: each document comes close to a refused one but keeps to
  // the rules, so tightening a check too far fails here. In the last row the odd processing
  // instructions stand inside comments, where they are plain comment text, and the string keeps
  // only the "x" from its CDATA section.
  const struct {
    const char* what;
    std::string document;
    PropList expected;
  } read[] = {
      {"trailing white space after the root, with a comment", withComment + " \r\n\t", empty},
      {"trailing white space after the root, with a CDATA section", withCData + "\r\n", text},
      {"a comment after the root and white space", withPI + " <!-- c -->", empty},
      {"the version in double quotes beside white space", Map("version=\"4\" ", list), empty},
      {"int's attributes in the other order", Document(Pair("i", "<int size='32' type='signed'>1</int>")), number},
      {"an empty processing instruction", "<?pi?>" + root, empty},
      {"a processing instruction with a long target", "<?xml version='1.0'?><?x-y.z_1:a text?>" + root, empty},
      {"a processing instruction in a list", Document("<?pi x?>"), empty},
      {"what looks like a malformed processing instruction in a comment and a CDATA section",
       "<!-- <?pi?x?> -->" +
           Map("version='4'",
               "<prop.list>" + Pair("s", "<string><![CDATA[x]]><!--<?a&?>--></string>") + "</prop.list>"),
       text},
  };
  for (const auto& c : read) {
    SCOPED_TRACE(c.what);
    PropList loaded;
    loaded.SetInt("previous", 1);
    LoadPropListFromBuffer(c.document, loaded);
    EXPECT_EQ(loaded, c.expected);
  }

  // Spellings beyond those the writer is known to use: leading zeros, an upper-case E, and an
  // exponent with or without its plus sign. "007.50" must read as 7.5, and "-0" must keep its
  // sign.
  const struct {
    const char* text;
    double value;
  } floats[] = {
      {"5", 5},
      {"-2.5", -2.5},
      {"0.1", 0.1},
      {"-0", -0.0},
      {"007.50", 7.5},
      {"1e+300", 1e300},
      {"1e300", 1e300},
      {"1E-5", 1e-5},
      {"5e-324", std::numeric_limits<double>::denorm_min()},
      {"1.7976931348623157e+308", std::numeric_limits<double>::max()},
      {"inf", std::numeric_limits<double>::infinity()},
      {"-inf", -std::numeric_limits<double>::infinity()},
  };
  for (const auto& f : floats) {
    SCOPED_TRACE(f.text);
    PropList loaded;
    LoadPropListFromBuffer(Float(f.text), loaded);
    double value = 7;
    ASSERT_TRUE(loaded.GetDouble("f", value));
    // Comparing bits separates -0.0 from 0.0 and allows no error in the last place for the largest
    // and smallest values.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(f.value));
  }
  // NaN is checked apart because its bit pattern may vary between sources; the test asks only that
  // the value is a NaN and that its sign follows the '-' in the text.
  for (const bool negative : {false, true}) {
    SCOPED_TRACE(negative ? "-nan" : "nan");
    PropList loaded;
    LoadPropListFromBuffer(Float(negative ? "-nan" : "nan"), loaded);
    double value = 7;
    ASSERT_TRUE(loaded.GetDouble("f", value));
    EXPECT_TRUE(std::isnan(value));
    EXPECT_EQ(std::signbit(value), negative);
  }
}

// Every double, NaN of either sign included, is written in a form the reader
// takes back.
TEST_F(PropListXMLTest, EveryWrittenFloatReadsBack) {
  // Mixes very large, very small and special magnitudes so that both plain and exponent notation
  // are likely to be written, and then relies on the reader's strict grammar to refuse any
  // spelling outside the form.
  const double values[] = {0.0,
                           -0.0,
                           0.1,
                           -1e-7,
                           1e21,
                           123456789012345680.0,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(),
                           -std::numeric_limits<double>::quiet_NaN()};
  for (const double value : values) {
    SCOPED_TRACE(value);
    PropList list;
    list.SetDouble("f", value);
    PropList loaded;
    LoadPropListFromBuffer(WritePropList(list), loaded);
    double read = 7;
    ASSERT_TRUE(loaded.GetDouble("f", read));
    // The sign is checked on its own because the comparison below cannot see it: -0.0 equals 0.0,
    // and isnan says nothing about the sign.
    EXPECT_EQ(std::signbit(read), std::signbit(value));
    if (std::isnan(value))
      EXPECT_TRUE(std::isnan(read));
    else
      EXPECT_EQ(read, value);
  }
}

TEST_F(PropListXMLTest, ErrorsNameTheFileAndTheFault) {
  ozr::testing::WriteFileBytes(PathOf("bad.xml"), Document(Pair("Left", "<int type='signed' size='32'>x</int>")));
  PropList list;
  try {
    LoadPropList(FileOf("bad.xml").FullPath(), list, 0);
    // Reached only when nothing was thrown. FAIL records the failure and returns from the test,
    // and an exception of another type escapes the handler and fails the test as well.
    FAIL() << "no exception";
  } catch (const proplist_exception& error) {
    const std::string message = error.what();
    // The message must hold both the full path, which only the file route knows, and the offending
    // text in quotes with the type that was expected.
    EXPECT_NE(message.find(PathOf("bad.xml").string()), std::string::npos) << message;
    EXPECT_NE(message.find("\"x\" is not a signed 32-bit int"), std::string::npos) << message;
  }
}

// A document of several megabytes, which the reader takes apart as it goes,
// reads to the list it was written from; a fault near its end is found and
// placed as in a small document.
TEST_F(PropListXMLTest, ALargeDocumentReadsWholeAndPlacesItsFaults) {
  // Few entries with long texts, so that the document is large and quick to build.
  PropList large;
  // There are 20 groups with 100 texts of 4500 bytes each, which makes 9,000,000 bytes of text
  // alone and so passes the 8 MiB (8,388,608 bytes) asserted below. The letter changes with i, so
  // neighbouring texts differ and a mix-up between them would show.
  for (int group = 0; group < 20; ++group) {
    PropList* settings = large.AddPropList("Group" + std::to_string(group));
    for (int i = 0; i < 100; ++i) {
      const std::string n = std::to_string(i);
      settings->SetInt("Offset" + n, -i);
      settings->SetUTF8String("Notes" + n, std::string(4500, static_cast<char>('a' + i % 26)));
    }
  }
  const std::string document = WritePropList(large);
  ASSERT_GT(document.size(), 8u << 20);
  EXPECT_EQ(SaveAndLoad(large), large);

  // The inner rfind finds the end tag of the top-level list. Searching again from one position
  // earlier finds the end tag before it, which closes the last group. The document is cut there,
  // so the bad pair becomes the last entry of that group, and then the group's list, its pair, the
  // top-level list and the root are closed again. The integer text "x" is thus the only fault.
  const std::string faulty = document.substr(0, document.rfind("</prop.list>", document.rfind("</prop.list>") - 1)) +
                             Pair("Last", "<int type='signed' size='32'>x</int>") + "</prop.list></prop.pair>" +
                             "</prop.list></prop.map>\r\n";
  // The appended pair holds the last "<int" in the document, so rfind finds the start of the
  // faulty element. Adding 1 turns the offset into a position counted from 1, which is how the
  // message gives it.
  const std::string expected =
      "\"x\" is not a signed 32-bit int at byte " + std::to_string(faulty.rfind("<int") + 1);
  PropList list;
  try {
    LoadPropListFromBuffer(faulty, list);
    FAIL() << "no exception";
  } catch (const proplist_exception& error) {
    EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
  }
  // Megabytes of correct entries came before the fault, yet none of them may reach the caller's
  // list.
  EXPECT_TRUE(list.IsEmpty());
}

TEST_F(PropListXMLTest, NestingUpToTheLimitIsReadAndWritten) {
  PropList list;
  // A depth of 256 is the last one allowed; the malformed cases above show that 257 is refused on
  // reading. Saving this list shows that the writer accepts the same depth.
  LoadPropListFromBuffer(Nested(256), list);
  EXPECT_EQ(SaveAndLoad(list), list);

  // Follows the "n" keys down to the innermost list, which holds only the leaf, so the lookup
  // there returns null and the loop stops. The list added after that is the 257th level, and the
  // writer must refuse it, since the reader would not take the document back.
  PropList* deepest = &list;
  while (PropList* next = deepest->FindPropList("n")) deepest = next;
  deepest->AddPropList("n");
  EXPECT_THROW(WritePropList(list), proplist_exception);
}

TEST_F(PropListXMLTest, TextsThatXmlCannotCarryAreRefusedAndNothingIsWritten) {
  // Each row has a function and not a ready value, because the rows set different types and one of
  // them needs a nested list.
  struct Case {
    const char* what;
    void (*put)(PropList&);
  };
  const Case cases[] = {
      {"control character in a ustring", [](PropList& l) { l.SetString("k", u"a\u0001b"); }},
      {"escape character in a ustring", [](PropList& l) { l.SetString("k", u"\u001B[0m"); }},
      {"U+FFFE in a ustring", [](PropList& l) { l.SetString("k", u"\uFFFE"); }},
      {"unpaired high surrogate", [](PropList& l) { l.SetString("k", UString(1, char16_t(0xD800))); }},
      {"unpaired low surrogate", [](PropList& l) { l.SetString("k", UString(u"a") + char16_t(0xDC00)); }},
      {"NUL in a string", [](PropList& l) { l.SetUTF8String("k", std::string_view("a\0b", 3)); }},
      {"vertical tab in a string", [](PropList& l) { l.SetUTF8String("k", "\v"); }},
      {"invalid UTF-8 in a string", [](PropList& l) { l.SetUTF8String("k", "\xE9t\xE9"); }},
      {"control character in a key", [](PropList& l) { l.SetBool("a\x02", true); }},
      {"invalid UTF-8 in a nested key", [](PropList& l) { l.AddPropList("g")->SetBool("\xFF", true); }},
  };
  // This file stands for one the user already has; it is written once before the loop, so damage
  // done by any case would be seen in that case or a later one.
  ozr::testing::WriteFileBytes(PathOf("old.xml"), "old content");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PropList list;
    // One entry that can be written stands beside the bad one: a single bad text must refuse the
    // whole list and not just drop its own pair.
    list.SetInt("fine", 1);
    c.put(list);
    EXPECT_THROW(WritePropList(list), proplist_exception);
    EXPECT_THROW(SavePropList(FileOf("new.xml"), list), proplist_exception);
    // With no file there before, the refused save must not leave even an empty one behind.
    EXPECT_FALSE(std::filesystem::exists(PathOf("new.xml")));
    EXPECT_THROW(SavePropList(FileOf("old.xml"), list), proplist_exception);
    EXPECT_EQ(ozr::testing::ReadFileBytes(PathOf("old.xml")), "old content");
  }
  PropList named;
  named.AddPropList("group")->SetString("bad", u"\u0007");
  try {
    WritePropList(named);
    FAIL() << "no exception";
  } catch (const proplist_exception& error) {
    // The message gives the route to the bad value as quoted keys joined by slashes, here
    // "group"/"bad", and the code point, because the character itself would not be visible in
    // print.
    EXPECT_NE(std::string(error.what()).find("\"group\"/\"bad\""), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("U+0007"), std::string::npos) << error.what();
  }
}

TEST_F(PropListXMLTest, UnreadableFilesRaiseFileExceptionsAndLeaveTheListAsItWas) {
  PropList list;
  list.SetInt("kept", 1);
  const PropList before = list;
  EXPECT_THROW(LoadPropList(FileOf("missing.xml").FullPath(), list, 0), filesupport::file_exception);
  // A folder under the file's name exists but cannot be read as a file, so this failure differs
  // from the missing path above and must still raise the same exception type.
  std::filesystem::create_directory(PathOf("folder.xml"));
  EXPECT_THROW(LoadPropList(FileOf("folder.xml").FullPath(), list, 0), filesupport::file_exception);
  EXPECT_EQ(list, before);

  ozr::testing::WriteFileBytes(PathOf("good.xml"), WritePropList(PropList()));
  // The file is well formed, so only the last argument, 1 instead of 0, can cause the refusal. The
  // file holds an empty list, so a load that went ahead would remove "kept" and fail the
  // comparison that follows.
  EXPECT_THROW(LoadPropList(FileOf("good.xml").FullPath(), list, 1), proplist_exception);
  EXPECT_EQ(list, before);
}

TEST_F(PropListXMLTest, AFailedSaveLeavesTheOldFileWholeAndNoTemporary) {
  PropList old;
  old.SetString("version", u"old");
  SavePropList(FileOf("prefs.xml"), old);
  const std::string oldBytes = ozr::testing::ReadFileBytes(PathOf("prefs.xml"));

  PropList big;
  // The values alone come to 2000 times 100, or 200,000 characters, well over the cap of 65,536
  // bytes set below, so the write cannot finish under it.
  for (int i = 0; i < 2000; ++i) big.SetString("key" + std::to_string(i), UString(100, u'x'));

  // Cap the size of files this process may write, so the write of the
  // temporary file fails part way (even for root, unlike permissions).
  signal(SIGXFSZ, SIG_IGN);
  // The signal has to be ignored first, because by default going over the limit ends the process;
  // ignored, it lets the write return an error instead. The old limit is kept to be put back, and
  // only the soft limit is lowered, which a process may raise again up to its hard limit without
  // special rights.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit capped = saved;
  capped.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
  // An EXPECT and not an ASSERT, so that a failure here still runs on to the line that restores
  // the limit. Returning early would leave the cap in place for whatever the process writes next.
  EXPECT_THROW(SavePropList(FileOf("prefs.xml"), big), filesupport::file_exception);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);

  // Reading the file back comes after the restore. Equal bytes show that the new content did not
  // go straight into prefs.xml, where the cap would have left it cut short.
  EXPECT_EQ(ozr::testing::ReadFileBytes(PathOf("prefs.xml")), oldBytes);
  // The folder may hold nothing but prefs.xml, so the partly written temporary must have been
  // removed by the failed save.
  EXPECT_EQ(ozr::testing::FolderEntries(home()), std::vector<std::string>{"prefs.xml"});
  // Here the save fails for want of the folder, and that too is reported as a file_exception.
  EXPECT_THROW(SavePropList(FileOf("no-such-folder/prefs.xml"), old), filesupport::file_exception);
}

}  // namespace
}  // namespace qelcore::proplist
