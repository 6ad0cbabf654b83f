#include "reports/scrub.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel {
namespace {

using nlohmann::json;

struct ScrubCase {
  const char* home;
  const char* input;
  const char* output;
};

TEST(ScrubText, ReplacesTheHomeFolderAndUserFolders) {
  const ScrubCase cases[] = {
      {R"(C:\Users\anna)", R"(C:\Users\anna\AppData\Local\x.log)", R"(~\AppData\Local\x.log)"},
      {"", R"(C:\Users\bob\Desktop)", R"(~\Desktop)"},
      {"", "/Users/bob/file.txt", "~/file.txt"},
      {"", R"(D:\Users\carl)", "~"},
      {"", R"(:\Users\carl)", ":~"},
      {"", R"(1:\Users\carl)", "1:~"},
      {"", R"(C:\Users\dave: access denied)", "~: access denied"},
      {"", R"(open "C:\Users\eve\a b.txt" failed)", R"(open "~\a b.txt" failed)"},
      // A one-byte home folder would eat every such letter.
      {"a", "a banana", "a banana"},
      {"", "no paths here", "no paths here"},
      // Windows paths ignore letter case, and Wine writes the profile folder in lower case.
      {"", R"(C:\users\erin)", "~"},
      {"", R"(c:\USERS\Erin\x)", R"(~\x)"},
      {"", R"(C:/Users\mixed\x)", R"(~\x)"},
      // A longer name that begins with the home folder's is not cut in half.
      {R"(C:\Users\anna)", R"(C:\Users\annabel\x)", R"(~\x)"},
      {"/srv/anna", "/srv/annabel/x /srv/anna/y /srv/anna", "/srv/annabel/x ~/y ~"},
      {"/srv/anna", "/srv/anna: gone", "~: gone"},
      {"/srv/anna/", "/srv/anna/y", "~/y"},
      // Doubled backslashes, as JSON and C strings write them.
      {"", R"(C:\\Users\\anna\\x.log)", R"(~\\x.log)"},
      {R"(C:\Users\anna)", R"({"path":"C:\\Users\\anna\\AppData"})", R"({"path":"~\\AppData"})"},
      {"", R"(C:\\\\Users\\\\anna\\\\x)", R"(~\\\\x)"},
      {"", "//Users//anna//x", "~//x"},
      // POSIX homes, and Wine's way to them; with no home folder known.
      {"", "/home/anna/.config/x", "~/.config/x"},
      {"", R"(Z:\home\anna\.wine\drive_c)", R"(~\.wine\drive_c)"},
      {"", R"(z:\HOME\anna)", "~"},
      {"", "/var/home/anna/x", "/var~/x"},
      {"/home/anna", "/home/annabel/x /home/anna/y /home/anna", "~/x ~/y ~"},
      // The profiles of Windows before Vista, the folder with its blanks.
      {"", R"(C:\Documents and Settings\anna\Desktop)", R"(~\Desktop)"},
      {"", R"(c:\documents and settings\Anna Maria: denied)", "~: denied"},
      // Only whole segments are user folders.
      {"", R"(/homework/x /Documents and Settingsx/y)", R"(/homework/x /Documents and Settingsx/y)"},
      // A user name with a blank stays whole.
      {"", R"(C:\Users\John Smith\AppData)", R"(~\AppData)"},
      {"", "line /Users/x\nnext line", "line ~\nnext line"},
      {"", R"(C:\Users\a\Users\b)", "~~"},
      {"", R"(\Users\)", "~"},
      {R"(C:\users\root)", R"(C:\users\root\Temp and C:\users\root)", R"(~\Temp and ~)"},
  };
  for (const ScrubCase& c : cases) {
    EXPECT_EQ(scrub_text(c.input, c.home), c.output) << "home " << c.home << ", input " << c.input;
  }
}

struct NamesCase {
  const char* account;
  const char* input;
  const char* output;
};

TEST(ScrubText, NoFolderOrAccountNameLeaves) {
  // These went out as they stood: a profile or a desktop away from C:\Users, and the account
  // name where no rule of paths looks.
  const NamesCase cases[] = {
      {"anna", R"(D:\people\anna\Desktop\korvel.exe)", R"(~\korvel.exe)"},
      {"anna", R"(\\srv\Profiles\anna\Desktop\x.txt)", "~"},
      {"", R"(D:\people\Anna Maria\Desktop\korvel.exe)", R"(~\korvel.exe)"},
      {"", R"(at D:\people\bob\korvel.exe: boom)", R"(at ~\korvel.exe: boom)"},
      {"", R"(open "E:\a\b\c.log" and 'F:\d\e.txt')", R"(open "~" and '~')"},
      {"", R"({"path":"D:\\people\\anna\\x.log"})", R"({"path":"~"})"},
      {"", R"(C:\homework\x /Documents and Settingsx/y)", "~"},  // a path cannot be told from what follows a blank
      // A last part that is not a file of the program's own may be a folder named after the
      // user: it goes too, also right below the root.
      {"", R"(cannot create D:\people\Jadwiga Nowak)", "cannot create ~"},
      {"", R"(cannot create D:\people\Jadwiga Nowak.)", "cannot create ~."},
      {"", R"(C:\x.log)", "~"},
      {"", R"(C:\korvel.exe)", R"(C:\korvel.exe)"},
      {"", R"(E:\a\KORVEL.EXE, E:\a\settings.txt; E:\a\korvel.log.old)",
       R"(~\KORVEL.EXE, ~\settings.txt; ~\korvel.log.old)"},
      {"", R"(E:\a\1.3.0-rc.1.exe E:\a\1.3.exe)", R"(~\1.3.0-rc.1.exe ~)"},
      {"", R"((at D:\people\Jadwiga Nowak))", "(at ~)"},
      // Windows names may hold apostrophes.
      {"", R"(D:\people\Sean O'Brien\AppData\Local\Korvel\update\1.3.0.part)", R"(~\1.3.0.part)"},
      {"", R"(C:\Users\Sean O'Brien\AppData)", R"(~\AppData)"},
      {"", R"('C:\Users\dave')", R"('~')"},
      {"", R"(in 'D:\a\korvel.log')", R"(in '~\korvel.log')"},
      // A path after one without a folder is found: a drive's colon ends the one before.
      {"", R"(Z:\tmp and C:\a\b\x)", "~ ~"},
      {"", R"(D:\a\b c:\x\y)", "~ ~"},
      {"", R"(\\srv\share)", "~"},  // the server's name may be the user's computer's
      // Relative paths, and those from the root of the drive.
      {"", R"(people\Jadwiga Nowak\AppData\Local\Korvel\settings.txt)", R"(~\settings.txt)"},
      {"", R"(cannot read \people\Jadwiga Nowak\x.txt: gone)", "cannot read ~: gone"},
      {"", R"(src\app.cpp:10: boom)", "~:10: boom"},
      {"", R"(xD:\people\anna\y)", "xD:~"},
      {"", R"((people\Jadwiga)\x)", "(~"},
      {"", R"(['~\AppData\x.txt'])", R"(['~\AppData\x.txt'])"},  // below the home folder
      // File addresses are paths, their escapes decoded; those of characters no name holds stay.
      {"", "file:///D:/people/Jadwiga%20Nowak/AppData/Local/Korvel/korvel.log", "~/korvel.log"},
      {"", "open FILE:///C:/Users/Jadwiga%20Nowak/Desktop", "open ~/Desktop"},
      {"", R"("file://localhost/D:/a/korvel.exe" "file:///home/anna/x")", R"("~/korvel.exe" "~/x")"},
      {"", "file://srv/Profiles/Jadwiga%20Nowak/x.txt", "~"},
      {"", "file:///D:/a%0Ab/Jadwiga/x", "~"},
      {"", "profile:x and file: x", "profile:x and file: x"},
      {"", "https://example.org/a/b", "https://example.org/a/b"},
      // The account name as a whole name, in any letter case; not inside a longer one.
      {"anna", "signed in as ANNA, anna.k and anna_x", "signed in as ~, ~.k and ~_x"},
      {"anna", "annabel and joanna", "annabel and joanna"},
      {"a", "a banana", "a banana"},  // one letter would eat every such letter
      {"Олена", "Олена", "~"},
      {"anna", R"(~\AppData\anna\x)", R"(~\AppData\~\x)"},
  };
  for (const NamesCase& c : cases) {
    EXPECT_EQ(scrub_text(c.input, ScrubNames{"", c.account}), c.output) << "account " << c.account << ", input " << c.input;
  }
  // A home folder that the rules for paths would cut leaves no part of itself either.
  EXPECT_EQ(scrub_text(R"(D:\people\anna\AppData\x.log)", ScrubNames{R"(D:\people\anna)", "anna"}), R"(~\AppData\x.log)");
}

TEST(ScrubText, LeavesNoHomeFolderThatAReplacementFormedAgain) {
  // Replacing the user folder by "~" builds the home folder anew; it is replaced in turn.
  EXPECT_EQ(scrub_text("a/Users/x/q", "a~/"), "~/q");
  // Each pass forms the home folder once more; such a text is dropped whole, not scrubbed in
  // as many passes as it has letters.
  const std::string letters(100000, 'a');
  EXPECT_EQ(scrub_text(letters + "~/", "a~"), "~");
}

TEST(ScrubEvent, KeepsOnlyWhatIsNeededAndScrubsEveryPath) {
  const std::string home = R"(C:\Users\anna)";
  const json frame = {{"function", "run_app"},
                      {"lineno", 42},
                      {"instruction_addr", "0x140001000"},
                      {"filename", R"(C:\Users\anna\src\app.cpp)"},
                      {"abs_path", R"(C:\Users\anna\src\app.cpp)"},
                      {"package", R"(C:\Users\anna\AppData\Local\Korvel\korvel.exe)"},
                      {"module", R"(C:\users\anna\x.dll)"}};
  json event = {
      {"event_id", "fc6d8c0c43fc4630ad850ee518f1b9d0"},
      {"level", "fatal"},
      {"release", "korvel@2.0.0"},
      {"user", {{"id", "anna"}}},
      {"server_name", "ANNAS-PC"},
      {"breadcrumbs", {{"values", json::array({{{"message", "x"}}})}}},
      {"tags", {{"a", "b"}}},
      {"extra", {{"c", "d"}}},
      {"contexts", {{"os", {{"name", "Windows"}, {"build", "19045"}}}, {"device", {{"name", "pc"}}}, {"app", {{"x", 1}}}}},
      {"message", {{"formatted", R"(cannot read C:\Users\anna\x)"}}},
      {"logentry", {{"message", R"(C:\Users\anna\y)"}}},
      {"exception",
       {{"values", json::array({{{"type", "fatal error"},
                                 {"value", R"(C:\Users\anna\src\app.cpp:10: boom)"},
                                 {"module", R"(C:\Users\anna\k.exe)"},
                                 {"stacktrace", {{"frames", json::array({frame})}}}}})}}},
      {"threads", {{"values", json::array({{{"id", 1}, {"stacktrace", {{"frames", json::array({frame})}}}}})}}},
      {"stacktrace", {{"frames", json::array({frame})}}},
      {"debug_meta", {{"images", json::array({{{"type", "pe"},
                                               {"code_file", R"(C:\Users\anna\k.exe)"},
                                               {"debug_file", R"(C:\Users\anna\k.pdb)"}}})}}},
  };
  scrub_event(event, ScrubNames{home, "anna"});

  EXPECT_FALSE(event.contains("user"));
  EXPECT_FALSE(event.contains("server_name"));
  EXPECT_EQ(event["breadcrumbs"], json::object());
  EXPECT_EQ(event["tags"], json::object());
  EXPECT_EQ(event["extra"], json::object());
  EXPECT_EQ(event["contexts"], (json{{"os", {{"name", "Windows"}, {"build", "19045"}}}}));
  EXPECT_EQ(event["message"]["formatted"], R"(cannot read ~\x)");
  EXPECT_EQ(event["logentry"]["message"], R"(~\y)");
  const json& e = event["exception"]["values"][0];
  EXPECT_EQ(e["type"], "fatal error");
  EXPECT_EQ(e["value"], R"(~\src\app.cpp:10: boom)");
  EXPECT_EQ(e["module"], R"(~\k.exe)");
  const json* frames[] = {&e["stacktrace"]["frames"][0], &event["threads"]["values"][0]["stacktrace"]["frames"][0],
                          &event["stacktrace"]["frames"][0]};
  for (const json* f : frames) {
    EXPECT_EQ((*f)["filename"], R"(~\src\app.cpp)");
    EXPECT_EQ((*f)["abs_path"], R"(~\src\app.cpp)");
    EXPECT_EQ((*f)["package"], "korvel.exe");  // a module is named by its file alone
    EXPECT_EQ((*f)["module"], R"(~\x.dll)");
    EXPECT_EQ((*f)["function"], "run_app");
    EXPECT_EQ((*f)["lineno"], 42);
  }
  EXPECT_EQ(event["debug_meta"]["images"][0]["code_file"], "k.exe");
  EXPECT_EQ(event["debug_meta"]["images"][0]["debug_file"], "k.pdb");
  EXPECT_EQ(event["release"], "korvel@2.0.0");
  EXPECT_EQ(event["event_id"], "fc6d8c0c43fc4630ad850ee518f1b9d0");
}

TEST(ScrubEvent, LeavesAbsentFieldsAbsentAndAPlainMessageScrubbed) {
  json event = {{"level", "info"}, {"message", "/Users/bob/x"}};
  scrub_event(event, ScrubNames{});
  EXPECT_EQ(event, (json{{"level", "info"}, {"message", "~/x"}}));
}

TEST(ScrubEvent, ModulesAwayFromTheUsersFolderKeepOnlyTheirNames) {
  const json frames = json::array({{{"instruction_addr", "0x1"}, {"package", R"(D:\people\anna\Desktop\korvel.exe)"}},
                                   {{"instruction_addr", "0x2"}, {"package", R"(\\srv\Profiles\anna\hook.dll)"}},
                                   {{"instruction_addr", "0x3"}, {"package", R"(C:\windows\system32\ntdll.dll)"}},
                                   {{"instruction_addr", "0x4"}, {"package", "/home/anna/build/test_reports"}}});
  json event = {{"exception", {{"values", json::array({{{"type", "fatal error"},
                                                       {"value", R"(x.cpp:3: cannot read D:\people\anna\x)"},
                                                       {"stacktrace", {{"frames", frames}}}}})}}}};
  scrub_event(event, ScrubNames{"", "anna"});
  const json& e = event["exception"]["values"][0];
  EXPECT_EQ(e["value"], R"(x.cpp:3: cannot read ~)");
  const json& f = e["stacktrace"]["frames"];
  EXPECT_EQ(f[0]["package"], "korvel.exe");
  EXPECT_EQ(f[1]["package"], "hook.dll");
  EXPECT_EQ(f[2]["package"], "ntdll.dll");
  EXPECT_EQ(f[3]["package"], "test_reports");
  EXPECT_EQ(event.dump().find("anna"), std::string::npos) << event.dump();
}

}  // namespace
}  // namespace korvel
