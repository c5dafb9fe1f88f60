/*
 * Checks that file names survive the way from native bytes to a UTF-16 path and back: valid UTF-8
 * is decoded, and any other byte becomes 0xDC00 plus its value, so 0xE9 becomes 0xDCE9.
 */
#include <qelcore/filesupport/NativePath.h>

#include <string>

#include <gtest/gtest.h>

namespace qelcore::filesupport {
namespace {

TEST(NativePathTest, NamesComeBackByteForByte) {
  struct Case {
    const char* name;
    std::string native;
    UString path;
  } const cases[] = {
      {"empty", "", u""},
      {"UTF-8 text", "/media/caf\xC3\xA9 \xF0\x9F\x8E\xAC.mov", u"/media/caf\u00E9 \U0001F3AC.mov"},
      {"Latin-1 bytes", "caf\xE9.mov", u"caf\xDCE9.mov"},
      {"a cut-short sequence", "a\xE2\x82z", u"a\xDCE2\xDC82z"},
      {"an encoded surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
      {"bytes that are never UTF-8", "\xC0\xAF\xFF", u"\xDCC0\xDCAF\xDCFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PathFromNativeBytes(c.native), c.path);
    const std::optional<UTF8String> native = NativeBytesOfPath(c.path);
    ASSERT_TRUE(native.has_value());
    EXPECT_EQ(std::string(native->data(), native->size()), c.native);
  }
}

TEST(NativePathTest, OtherUnpairedSurrogatesNameNoFile) {
  // Bytes 0x80 to 0xFF stand as 0xDC80 to 0xDCFF. 0xDC7F and 0xDD00 lie just outside that range.
  for (const UString& path : {UString{u'a', 0xD800}, UString{0xDC7F}, UString{0xDD00, u'b'}}) {
    EXPECT_FALSE(NativeBytesOfPath(path).has_value());
  }
}

}  // namespace
}  // namespace qelcore::filesupport
