/*
 * Pins the wording of the error box, from raw error to the text shown. OsErrorMessage puts the
 * code before the system's text and trims that text's end, ExceptionMessage picks the wording by
 * exception type, and ErrorBoxText closes the sentence again. The last test sends exceptions
 * thrown in OnCreate through TApplication and reads caption and text back from FakeUserInterface.
 */
#include <gtest/gtest.h>

#include "launcher/Application.h"
#include "launcher/ErrorBox.h"
#include "launcher/ServicePort.h"
#include "platform/Errors.h"
#include "tests/fakes/FakeUserInterface.h"

namespace servicelauncher {

namespace {

TEST(ApplicationTitleTest, FileNameCutAtFirstFullStopAndLowerCasedAfterTheFirstCharacter) {
  EXPECT_EQ(ApplicationTitle(L"C:\\Tools\\MyTool.Setup.exe"), L"Mytool");
  EXPECT_EQ(ApplicationTitle(L"C:\\Program Files (x86)\\Glyphtag\\ServiceLauncher.exe"), L"Servicelauncher");
  EXPECT_EQ(ApplicationTitle(L"serviceLAUNCHER"), L"servicelauncher");
  // The cut looks at the file name alone: searching the whole path would stop at the folder a.b.
  EXPECT_EQ(ApplicationTitle(L"D:\\a.b\\X.exe"), L"X");
  // The second letter is lowered too, not only those after it.
  EXPECT_EQ(ApplicationTitle(L"C:\\Tools\\SErviceLauncher.exe"), L"Servicelauncher");
}

TEST(OsErrorMessageTest, FormatsCodeAndTrimsTheSystemText) {
  EXPECT_EQ(OsErrorMessage(1060, L"The specified service does not exist as an installed service.  \r\n"),
            L"System Error.  Code: 1060.\r\nThe specified service does not exist as an installed service");
  EXPECT_EQ(OsErrorMessage(5, L"Access is denied...\r\n"), L"System Error.  Code: 5.\r\nAccess is denied");
  // Code 0 names no error, so a fixed sentence replaces the system text, which would report
  // success.
  EXPECT_EQ(OsErrorMessage(0, L"The operation completed successfully.\r\n"), L"A call to an OS function failed");
  // The code prints signed: from 2^31 on it is negative.
  EXPECT_EQ(OsErrorMessage(0x7FFFFFFF, L"x"), L"System Error.  Code: 2147483647.\r\nx");
  EXPECT_EQ(OsErrorMessage(0x80000000, L"x"), L"System Error.  Code: -2147483648.\r\nx");
  // 0x80070005 is 2147942405 unsigned; less 2^32 it prints as -2147024891.
  EXPECT_EQ(OsErrorMessage(0x80070005, L"Access is denied.\r\n"),
            L"System Error.  Code: -2147024891.\r\nAccess is denied");
  EXPECT_EQ(OsErrorMessage(0xFFFFFFFF, L"x"), L"System Error.  Code: -1.\r\nx");
}

TEST(ExceptionMessageTest, WordsAnOperatingSystemErrorAndPassesOtherMessagesOn) {
  const EOSError osError(1056, L"An instance of the service is already running.\r\n");
  EXPECT_EQ(osError.ErrorCode(), 1056U);
  // The exception keeps the system text untouched, line break included; trimming waits until
  // ExceptionMessage words it.
  EXPECT_EQ(osError.Message(), L"An instance of the service is already running.\r\n");
  EXPECT_EQ(ExceptionMessage(osError), L"System Error.  Code: 1056.\r\nAn instance of the service is already running");
  EXPECT_EQ(ExceptionMessage(ERegistryException(L"Invalid data type for 'ServicePort'")),
            L"Invalid data type for 'ServicePort'");
  // A foreign exception's narrow text widens byte by byte.
  EXPECT_EQ(ExceptionMessage(std::runtime_error("caf\xE9")), L"caf\xE9");
}

TEST(ErrorBoxTextTest, AddsAFullStopOnlyAfterACharacterThatSortsAfterIt) {
  EXPECT_EQ(ErrorBoxText(L"System Error.  Code: 5.\r\nAccess is denied"),
            L"System Error.  Code: 5.\r\nAccess is denied.");
  EXPECT_EQ(ErrorBoxText(L"Invalid data type for 'ServicePort'"), L"Invalid data type for 'ServicePort'");
  EXPECT_EQ(ErrorBoxText(L"Done."), L"Done.");
  EXPECT_EQ(ErrorBoxText(L"Failed!"), L"Failed!");
  // The slash (0x2F) comes just after the full stop (0x2E) and gains one, while the apostrophe
  // (0x27) and exclamation mark (0x21) come before it and do not.
  EXPECT_EQ(ErrorBoxText(L"Failed/"), L"Failed/.");
  EXPECT_EQ(ErrorBoxText(L""), L"");
}

class Throwing final : public TDataModule {
 public:
  explicit Throwing(std::function<void()> body) {
    // The handler owns the body, so the temporary lambda passed in may be gone by the time the
    // event fires.
    OnCreate = [body = std::move(body)](TDataModule* /*Sender*/) { body(); };
  }
};

TEST(ApplicationTest, AnExceptionLeavingTheCreationEventIsShownOnceInTheErrorBox) {
  FakeUserInterface ui;
  TApplication application(ui, L"C:\\Program Files\\ServiceLauncher.exe");
  application.CreateDataModule<Throwing>([] { throw EOSError(1060, L"The specified service does not exist.\r\n"); });
  // The first failure must not keep this second module from being created.
  application.CreateDataModule<Throwing>([] { throw std::runtime_error("plain"); });
  application.Run();

  ASSERT_EQ(ui.Errors.size(), 2U);
  EXPECT_EQ(ui.Errors[0].Caption, L"Servicelauncher");
  // The system text's own full stop is trimmed with its line break, then one is added back, so
  // exactly one remains.
  EXPECT_EQ(ui.Errors[0].Text, L"System Error.  Code: 1060.\r\nThe specified service does not exist.");
  EXPECT_EQ(ui.Errors[1].Text, L"plain.");
}

}  // namespace

}  // namespace servicelauncher
