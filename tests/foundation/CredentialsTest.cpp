/*
 * Stores credentials through CPreferences and checks both ends: what a later read returns, and
 * which bytes reach the preferences file and the key file. SetCredential puts a value in the
 * preferences file as "pv1:" and the base64 of nonce, tag and ciphertext, and GetCredential opens
 * it again with a 32-byte key kept in a file of its own. StoredText and WriteStoredText go round
 * that pair to the file itself, so that damaged or plain texts can be tried. Tests that save,
 * clear or touch mAppPrefs do so between Initialize and Terminate; the others use the singleton
 * without them.
 */
#include <ozr/foundation/OZRLifecycle.h>
#include <ozr/foundation/OZRPreferences.h>

#include <sodium.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <FileBytes.h>
#include <gtest/gtest.h>
#include <qelcore/config/Config.h>
#include <qelcore/utility/Unicode.h>

#include "ChildProcess.h"
#include "PrefsTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace OZR::foundation;
using ozr::testing::ReadFileBytes;
using ozr::testing::ReadPropListFile;
using ozr::testing::WriteFileBytes;
using qelcore::proplist::PropList;
using qelcore::utility::UTF16ToUTF8;

class CredentialsTest : public ozr::testing::FoundationHomeTest {
 protected:
  // Spelled out here instead of being asked of CPreferences, so a key that moves to another place
  // makes the tests fail.
  fs::path KeyFilePath() const { return home() / ".config" / "Velmora" / "Ozrin" / "OZRCredentialKey"; }

  // The text stored under `name` in the preferences file on disk.
  UString StoredText(const std::string& name) {
    // Stays empty when the name is not stored. The failure is recorded with EXPECT because ASSERT
    // cannot be used in a function that returns a value, so the calling test runs on with an empty
    // text.
    UString text;
    const PropList file = ReadPropListFile(PrefsFilePath());
    const PropList* group = file.FindPropList("OZR");
    EXPECT_TRUE(group != nullptr && group->GetString(name, text)) << name << " is not stored";
    return text;
  }

  // Replaces the preferences file with one whose group holds `text` under `name`.
  void WriteStoredText(const std::string& name, const UString& text) {
    // The whole file is rewritten, so other names and settings stored before are gone afterwards.
    ozr::testing::WritePropListFile(
        PrefsFilePath(), ozr::testing::PrefsWithGroup([&](PropList& group) { group.SetString(name, text); }));
  }
};

std::string Utf8(const UString& text) {
  const qelcore::UTF8String utf8 = UTF16ToUTF8(text);
  return std::string(utf8.data(), utf8.size());
}

// The bytes behind a stored text "pv1:<base64>"; fails the test when the text
// has not that form.
std::string SealedBytes(const UString& stored) {
  // The decoded bytes start with the 24-byte nonce, which callers compare on its own; the 16-byte
  // tag and the ciphertext make up the rest of the length.
  const std::string text = Utf8(stored);
  EXPECT_EQ(text.substr(0, 4), "pv1:");
  // Base64 decodes to fewer bytes than it has characters, so the length of the text is room
  // enough; the resize below cuts the buffer to what was decoded.
  std::string bytes(text.size(), '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  EXPECT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data() + 4,
                              text.size() - 4, nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL),
            0);
  // With an end pointer given, sodium_base642bin stops at the first character it cannot use and
  // can still return 0, so only this check shows that the whole text was base64.
  EXPECT_EQ(end, text.data() + text.size());
  bytes.resize(length);
  return bytes;
}

TEST_F(CredentialsTest, AValueComesBackAndTheFileHoldsOnlyItsSealedForm) {
  // The values cover plain ASCII, text beyond ASCII up to a surrogate pair, the empty string, a
  // long text, and a plain value that itself begins with the mark. The last must be sealed like
  // the others, not taken for a text that is sealed already.
  const UString values[] = {
      u"s3cret-token",        u"P\u00e4ssw\u00f6rd \u2713 \u65e5\u672c \U0001F511", u"", UString(2000, u'x'),
      u"pv1:looks-protected",
  };
  CPreferences& preferences = CPreferences::GetInstance();
  for (const UString& value : values) {
    SCOPED_TRACE(Utf8(value).substr(0, 40));
    ASSERT_TRUE(preferences.SetCredential("token", value));
    // Starts with other content, so the comparison below holds only if GetCredential really wrote
    // the value; this matters most for the empty one.
    UString read = u"unchanged";
    ASSERT_TRUE(preferences.GetCredential("token", read));
    EXPECT_TRUE(read == value);

    const std::string bytes = ReadFileBytes(PrefsFilePath());
    // Searching for an empty string finds it at position 0 of any file, so the empty value is left
    // out. The others are looked for both as UTF-8 and as UTF-16, in case the text was written in
    // either form.
    if (!value.empty()) {
      EXPECT_EQ(bytes.find(Utf8(value)), std::string::npos);
      EXPECT_EQ(bytes.find(ozr::testing::Utf16LeBytes(std::u16string(value.begin(), value.end()))), std::string::npos);
    }
    const UString first = StoredText("token");
    // The length counts UTF-8 bytes: "s3cret-token" has 12, so 24 + 16 + 12 = 52 bytes are
    // expected, and the empty value still takes 40.
    EXPECT_EQ(SealedBytes(first).size(), 24 + 16 + Utf8(value).size()) << "nonce, tag and ciphertext";
    // Stores the same value a second time: a repeated nonce under one key would give the same
    // sealed text again and show that the value had not changed.
    ASSERT_TRUE(preferences.SetCredential("token", value));
    EXPECT_NE(SealedBytes(StoredText("token")).substr(0, 24), SealedBytes(first).substr(0, 24)) << "fresh nonce";
  }
}

TEST_F(CredentialsTest, TheKeyIsMadeOnceAsAPrivateFileOutsideThePreferences) {
  CPreferences& preferences = CPreferences::GetInstance();
  ASSERT_TRUE(preferences.SetCredential("token", u"first"));
  struct stat status;
  ASSERT_EQ(::stat(KeyFilePath().c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  // The mask 07777 takes in the set-id and sticky bits too, so nothing but read and write for the
  // owner may be set.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(status.st_size, 32);
  // Listing the folder after the first store shows that the key file stands alone there, whatever
  // steps were taken to create it.
  std::vector<fs::path> entries(fs::directory_iterator(KeyFilePath().parent_path()), fs::directory_iterator());
  EXPECT_EQ(entries, std::vector<fs::path>{KeyFilePath()}) << "no temporary file is left behind";

  const std::string key = ReadFileBytes(KeyFilePath());
  ASSERT_TRUE(preferences.SetCredential("other", u"second"));
  EXPECT_EQ(ReadFileBytes(KeyFilePath()), key) << "the key is kept";
  // The encoded length counts the terminating NUL: 32 key bytes give 44 characters and 45 bytes of
  // buffer. The NUL is dropped below, as a search that included it could miss the key's text in
  // the file.
  std::string keyText(sodium_base64_ENCODED_LEN(key.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(keyText.data(), keyText.size(), reinterpret_cast<const unsigned char*>(key.data()), key.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  keyText.resize(keyText.size() - 1);
  const std::string prefs = ReadFileBytes(PrefsFilePath());
  // The key is looked for as raw bytes and as base64, since a property list could carry it in
  // either form.
  EXPECT_EQ(prefs.find(key), std::string::npos);
  EXPECT_EQ(prefs.find(keyText), std::string::npos);
}

TEST_F(CredentialsTest, AValueWrittenByAnotherProcessIsSeenAtOnce) {
  CPreferences& preferences = CPreferences::GetInstance();
  ASSERT_TRUE(preferences.SetCredential("token", u"mine"));

  // This process has just stored "mine" itself, so a read answered from memory would still give
  // that; "theirs" can only come from the file the child changed.
  const auto set = ozr::testing::RunChild(OZR_PREFS_CHILD, {"set-credential", "", "token", "theirs"});
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(set->output, "1\n");
  UString value;
  ASSERT_TRUE(preferences.GetCredential("token", value));
  EXPECT_TRUE(value == u"theirs");

  ASSERT_TRUE(preferences.SetCredential("token", u"mine again"));
  const auto get = ozr::testing::RunChild(OZR_PREFS_CHILD, {"get-credential", "token"});
  ASSERT_TRUE(get.has_value());
  EXPECT_EQ(get->output, "1 mine again\n");

  // A text without the "pv1:" mark is handed back as it stands, so values stored unsealed remain
  // readable.
  WriteStoredText("token", u"kept in the clear by an earlier version");
  ASSERT_TRUE(preferences.GetCredential("token", value));
  EXPECT_TRUE(value == u"kept in the clear by an earlier version");
}

// No child finds a key at the start, so several may try to make one. Each stores under a user of
// its own, and all six values can be opened afterwards only if every child sealed with the key
// that ended up in the file.
TEST_F(CredentialsTest, ProcessesStartingAtOnceAgreeOnOneKey) {
  constexpr int kProcesses = 6;
  std::vector<std::unique_ptr<ozr::testing::ChildProcess>> children;
  for (int i = 0; i < kProcesses; ++i) {
    const std::string n = std::to_string(i);
    // All children are started before the first is waited for; waiting inside this loop would run
    // them one after another and leave nothing to compete for the key.
    children.push_back(std::make_unique<ozr::testing::ChildProcess>(
        OZR_PREFS_CHILD, std::vector<std::string>{"set-credential", "user" + n, "token", "value" + n}));
  }
  for (auto& child : children) child->CloseInput();
  for (auto& child : children) {
    const auto result = child->Wait(std::chrono::seconds(30));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->output, "1\n");
  }
  CPreferences& preferences = CPreferences::GetInstance();
  for (int i = 0; i < kProcesses; ++i) {
    SCOPED_TRACE(i);
    const std::string n = std::to_string(i);
    // The current user decides whose credential is read, so each round opens the value another
    // child sealed.
    preferences.SetCurrentUser(qelcore::utility::UTF8ToUTF16("user" + n), u"now");
    UString value;
    ASSERT_TRUE(preferences.GetCredential("token", value));
    EXPECT_EQ(Utf8(value), "value" + n);
  }
}

TEST_F(CredentialsTest, TheValueOnDiskWinsAtTheNextSave) {
  Initialize();
  CPreferences& preferences = CPreferences::GetInstance();
  preferences.DeclareCredentialName("token");
  // Memory and disk now hold different texts under one declared name: this plain one, and the
  // sealed one that SetCredential stores below. A save that wrote memory out as it is would lose
  // the stored credential.
  preferences.mAppPrefs->SetString("token", u"held in memory");
  preferences.mAppPrefs->SetString(kOutputFilePath, u"/renders");
  ASSERT_TRUE(preferences.SetCredential("token", u"stored"));
  const UString stored = StoredText("token");
  preferences.SaveCurrentPrefs();

  EXPECT_TRUE(StoredText("token") == stored);
  UString value;
  ASSERT_TRUE(preferences.GetCredential("token", value));
  EXPECT_TRUE(value == u"stored");
  // After the save, memory holds the sealed text taken from the file, not the opened value, so a
  // further save has nothing older to write back.
  EXPECT_TRUE(preferences.mAppPrefs->GetString("token", value) && value == stored);
  EXPECT_EQ(ReadFileBytes(PrefsFilePath()).find("held in memory"), std::string::npos);
  Terminate();
}

TEST_F(CredentialsTest, ACredentialStoredUnderAnUndeclaredNameOutlivesTheNextSave) {
  Initialize();
  CPreferences& preferences = CPreferences::GetInstance();
  preferences.DeclareCredentialName("declared");
  // The name is never passed to DeclareCredentialName, so the save below has to keep an entry it
  // was not told about. The second Initialize then makes the read start from what the save left on
  // disk.
  ASSERT_TRUE(preferences.SetCredential("undeclared", u"kept"));
  preferences.mAppPrefs->SetString(kOutputFilePath, u"/renders");
  preferences.SaveCurrentPrefs();
  Terminate();

  Initialize();
  UString value;
  EXPECT_TRUE(CPreferences::GetInstance().GetCredential("undeclared", value));
  EXPECT_TRUE(value == u"kept");
  EXPECT_FALSE(CPreferences::GetInstance().GetCredential("declared", value)) << "nothing was stored under it";
  Terminate();
}

// An unreadable file says nothing about what is stored: the save keeps the
// credential that memory holds instead of wiping it.
TEST_F(CredentialsTest, AnUnreadableFileLeavesTheCredentialInMemory) {
  Initialize();
  CPreferences& preferences = CPreferences::GetInstance();
  preferences.DeclareCredentialName("token");
  preferences.mAppPrefs->SetString("token", u"pv1:held");
  // Put in place after Initialize, so the save meets a file it cannot parse while memory still
  // holds the credential.
  WriteFileBytes(PrefsFilePath(), "<not a property list");
  preferences.SaveCurrentPrefs();

  UString value;
  EXPECT_TRUE(preferences.mAppPrefs->GetString("token", value) && value == u"pv1:held");
  // StoredText parses the file, so this also shows that the save replaced the broken content with
  // a readable property list.
  EXPECT_TRUE(StoredText("token") == u"pv1:held");
  Terminate();
}

TEST_F(CredentialsTest, AStoredValueThatDoesNotOpenIsRefusedAndNeverTraced) {
  ozr::testing::TraceCapture trace("OZR");
  CPreferences& preferences = CPreferences::GetInstance();
  ASSERT_TRUE(preferences.SetCredential("token", u"plain-secret"));
  const std::string good = Utf8(StoredText("token"));
  std::string flipped = good;
  // Position 12 lies behind the 4 characters of the mark, in the part of the base64 that encodes
  // the nonce. Swapping between A and B always changes the character and keeps the base64 valid,
  // so the refusal comes from opening the text, not from decoding it.
  flipped[12] = flipped[12] == 'A' ? 'B' : 'A';
  // Twenty characters decode to 15 bytes, fewer than the 40 that nonce and tag need.
  const std::string tooShort = "pv1:" + std::string(20, 'A');
  struct Case {
    const char* name;
    std::string stored;
  };
  // The text cut short is still sound base64: "plain-secret" seals to 52 bytes or 72 characters,
  // and the 64 left decode to 48 bytes. That is long enough for nonce and tag, so only the tag can
  // give it away.
  const Case cases[] = {
      {"one character changed", flipped},     {"cut short", good.substr(0, good.size() - 8)}, {"mark only", "pv1:"},
      {"not base64", "pv1:***not base64***"}, {"shorter than nonce and tag", tooShort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteStoredText("token", qelcore::utility::UTF8ToUTF16(c.stored));
    UString value = u"unchanged";
    EXPECT_FALSE(preferences.GetCredential("token", value));
    EXPECT_TRUE(value == u"unchanged");
  }

  SCOPED_TRACE("sealed under another key");
  // Puts the undamaged text back, so the exchanged key is the one reason left for the refusal.
  WriteStoredText("token", qelcore::utility::UTF8ToUTF16(good));
  std::string otherKey(32, '\0');
  randombytes_buf(otherKey.data(), otherKey.size());
  WriteFileBytes(KeyFilePath(), otherKey);
  UString value = u"unchanged";
  EXPECT_FALSE(preferences.GetCredential("token", value));
  EXPECT_TRUE(value == u"unchanged");

  const std::vector<std::string> lines = trace.Lines();
  // Each refused read has to leave a trace line: five for the cases and one for the other key, so
  // at least six.
  EXPECT_GE(lines.size(), std::size(cases) + 1);
  for (const std::string& line : lines) EXPECT_EQ(line.find("plain-secret"), std::string::npos) << line;
}

TEST_F(CredentialsTest, AKeyFileThatIsNotPrivateOrNotAKeyIsNotUsed) {
  struct Case {
    const char* name;
    void (*spoil)(const fs::path& key);
  };
  // Each entry spoils a good key file in one way. The sizes miss 32 bytes by one on either side,
  // and the link leads to a file with the right content and mode, so it is refused for being a
  // link.
  const Case cases[] = {
      {"readable by the group", [](const fs::path& key) { fs::permissions(key, fs::perms(0640)); }},
      {"readable by others", [](const fs::path& key) { fs::permissions(key, fs::perms(0604)); }},
      {"writable by the group", [](const fs::path& key) { fs::permissions(key, fs::perms(0620)); }},
      {"too short", [](const fs::path& key) { fs::resize_file(key, 31); }},
      {"too long", [](const fs::path& key) { fs::resize_file(key, 33); }},
      {"a folder", [](const fs::path& key) { fs::remove(key), fs::create_directory(key); }},
      {"a link to the key",
       [](const fs::path& key) {
         fs::rename(key, key.string() + ".real"), fs::create_symlink(key.string() + ".real", key);
       }},
  };
  CPreferences& preferences = CPreferences::GetInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case may have left a folder or a link here, which remove_all handles alike. It
    // removes a link without following it, so the renamed key is deleted separately; SetCredential
    // then makes a new key.
    fs::remove_all(KeyFilePath());
    fs::remove(KeyFilePath().string() + ".real");
    ASSERT_TRUE(preferences.SetCredential("token", u"plain-secret")) << "with a new key";
    const std::string before = ReadFileBytes(PrefsFilePath());
    c.spoil(KeyFilePath());

    // Begun after the key was spoiled, so the first line caught belongs to the refusal below and
    // must name the key file.
    ozr::testing::TraceCapture trace("OZR");
    UString value = u"unchanged";
    EXPECT_FALSE(preferences.GetCredential("token", value));
    EXPECT_TRUE(value == u"unchanged");
    // Storing is refused as well: the spoiled key is neither used for sealing nor replaced by a
    // new one, which would leave the text already stored impossible to open.
    EXPECT_FALSE(preferences.SetCredential("token", u"plain-secret"));
    EXPECT_EQ(ReadFileBytes(PrefsFilePath()), before) << "nothing is written";
    const std::vector<std::string> lines = trace.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("OZRCredentialKey"), std::string::npos) << lines.front();
    for (const std::string& line : lines) EXPECT_EQ(line.find("plain-secret"), std::string::npos) << line;
  }
}

TEST_F(CredentialsTest, ClearResetsTheSettingsButKeepsTheAccountAndEveryUsersCredentials) {
  const fs::path alicePrefs = SystemPrefsPath() / "alice" / "OZRPrefs.xml";
  // Written before Initialize, so alice starts with a setting and a folder for the clear to
  // remove, and a credential in plain text for it to keep.
  ozr::testing::WritePropListFile(alicePrefs, ozr::testing::PrefsWithGroup([](PropList& group) {
    group.SetBool("WarnOnRemove", false);
    group.SetString("legacy", u"plain from an earlier version");
    group.SetString("LastFolder", u"/renders");
  }));
  Initialize();
  CPreferences& preferences = CPreferences::GetInstance();
  preferences.DeclareCredentialName("token");
  preferences.DeclareCredentialName("legacy");
  preferences.SetCurrentUser(u"bob", u"before");
  ASSERT_TRUE(preferences.SetCredential("token", u"bob's token"));
  // Alice is the current user when the preferences are cleared, so bob's token shows that the
  // clear also spares a user who is not current.
  preferences.SetCurrentUser(u"alice", u"now");
  ASSERT_TRUE(preferences.SetCredential("token", u"alice's token"));
  ASSERT_TRUE(preferences.SetCredential("refresh", u"alice's undeclared refresh token"));
  ASSERT_EQ(preferences.ClearPreferences(), 0);
  Terminate();

  Initialize();
  CPreferences& next = CPreferences::GetInstance();
  EXPECT_EQ(next.GetCurrentUser(), u"alice") << "the account is kept";
  // Starts as false, the value alice's file held, so true can only come from the preferences after
  // the clear.
  bool warn = false;
  EXPECT_TRUE(next.mAppPrefs->GetBool("WarnOnRemove", warn));
  EXPECT_TRUE(warn) << "a setting survived the clear";
  EXPECT_FALSE(next.mAppPrefs->Contains("LastFolder")) << "a setting survived the clear";
  // The three differ in kind: declared and sealed, sealed but never declared, and declared but
  // kept as plain text.
  const struct {
    const char* name;
    UString value;
  } kept[] = {
      {"token", u"alice's token"},
      {"refresh", u"alice's undeclared refresh token"},
      {"legacy", u"plain from an earlier version"},
  };
  for (const auto& credential : kept) {
    SCOPED_TRACE(credential.name);
    UString value;
    EXPECT_TRUE(next.GetCredential(credential.name, value));
    EXPECT_EQ(Utf8(value), Utf8(credential.value));
  }
  next.SetCurrentUser(u"bob", u"later");
  UString value;
  EXPECT_TRUE(next.GetCredential("token", value));
  EXPECT_EQ(Utf8(value), "bob's token");
  Terminate();
}

TEST_F(CredentialsTest, ClearKeepsTheKeyOfAClientWithoutAVersion) {
  Initialize();
  CPreferences& preferences = CPreferences::GetInstance();
  // Makes the key file and a text sealed with it, so there is something for the clear to lose.
  ASSERT_TRUE(preferences.SetCredential("token", u"s3cret"));
  // Without a version the core layer's folder of the client is the one that
  // holds the key.
  qelcore::config::SetClientInternalVersion(u"");
  ASSERT_EQ(preferences.ClearPreferences(), 0);
  OZR::foundation::InitQELCore();
  EXPECT_TRUE(fs::is_regular_file(KeyFilePath()));
  UString value;
  // A key file being there is not enough: one made anew after the clear would be a regular file
  // too, but could not open the text sealed before.
  EXPECT_TRUE(preferences.GetCredential("token", value));
  EXPECT_EQ(Utf8(value), "s3cret");
  Terminate();
}

TEST_F(CredentialsTest, AMissingOrUnreadablePreferencesFileHoldsNoCredential) {
  CPreferences& preferences = CPreferences::GetInstance();
  UString value = u"unchanged";
  EXPECT_FALSE(preferences.GetCredential("token", value)) << "no file";

  struct Case {
    const char* name;
    std::string bytes;
  };
  // The first two cannot be parsed, the third is a sound list without the group, and the fourth
  // has the name in the group but with an integer under it. All must end in a refusal that leaves
  // the caller's value alone.
  const Case cases[] = {
      {"not XML", "token=plain"},
      {"cut short", "<?xml version='1.0'?>\r\n<prop.map version='4'><prop.list><prop.pair><key>OZR</key>"},
      {"no group", ozr::testing::PropListBytes(PropList())},
      {"not a string",
       ozr::testing::PropListBytes(ozr::testing::PrefsWithGroup([](PropList& group) { group.SetInt("token", 7); }))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(PrefsFilePath(), c.bytes);
    EXPECT_FALSE(preferences.GetCredential("token", value));
    EXPECT_TRUE(value == u"unchanged");
  }
  SCOPED_TRACE("a file that cannot be read is not replaced");
  // The loop ended with a file that can be parsed, so the unreadable bytes of the first case are
  // put back before the store is tried.
  WriteFileBytes(PrefsFilePath(), cases[0].bytes);
  EXPECT_TRUE(preferences.SetCredential("token", u"new"));
  EXPECT_EQ(ReadFileBytes(PrefsFilePath()), cases[0].bytes);
}

}  // namespace
