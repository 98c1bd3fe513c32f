// Link safety end to end: the demonstration window runs under a real window
// system (Xvfb and the xcb platform, whose desktop services start xdg-open;
// the offscreen platform has none) with the desktop's own link opener, and
// its links are clicked with hostile hrefs. A stand-in xdg-open, first on
// PATH, logs the arguments it is given. Each link reaches it as exactly one
// argument or not at all, and nothing else runs.

#include "vesket/platform/links.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace vesket {
namespace {

// The stand-in's log: per run, "CALL <argc>" and then each argument, every
// field ended by a NUL byte.
std::vector<std::vector<std::string>> ReadCalls(const QString &path) {
  QFile file(path);
  std::vector<std::vector<std::string>> calls;
  if (!file.open(QIODevice::ReadOnly))
    return calls;
  const QByteArray all = file.readAll();
  std::vector<std::string> fields;
  for (qsizetype start = 0, end; (end = all.indexOf('\0', start)) >= 0; start = end + 1)
    fields.emplace_back(all.constData() + start, static_cast<std::size_t>(end - start));
  for (std::size_t i = 0; i < fields.size();) {
    if (fields[i].rfind("CALL ", 0) != 0) {
      calls.push_back({"(garbled log)"});
      break;
    }
    const std::size_t argc = std::stoul(fields[i].substr(5));
    std::vector<std::string> args(fields.begin() + static_cast<std::ptrdiff_t>(std::min(i + 1, fields.size())),
                                  fields.begin() + static_cast<std::ptrdiff_t>(std::min(i + 1 + argc, fields.size())));
    calls.push_back(args);
    i += 1 + argc;
  }
  return calls;
}

// What the desktop opener hands to xdg-open for link, when it hands anything.
std::optional<std::string> ExpectedArgument(const std::string &link) {
  if (!IsOpenableLink(link))
    return std::nullopt;
  const QUrl url(QString::fromUtf8(link.data(), static_cast<qsizetype>(link.size())), QUrl::TolerantMode);
  if (!url.isValid() || !IsOpenableLink(url.scheme().toStdString() + ":"))
    return std::nullopt;
  return url.toEncoded().toStdString();
}

TEST(LinkSafety, HostileLinksReachTheOpenerAsOneArgumentOrNotAtAll) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_FALSE(dir.path().contains(' '));
  const QString log = dir.filePath("calls.log");
  const std::string d = dir.path().toStdString();
  ASSERT_TRUE(QDir(dir.path()).mkdir("bin"));
  {
    QFile opener(dir.filePath("bin/xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write(("#!/bin/sh\n{ printf 'CALL %s\\0' \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } >> '" +
                  log.toStdString() + "'\n")
                     .c_str());
    opener.close();
    ASSERT_TRUE(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  }

  // Payloads that would create a file if any part of a link reached a shell.
  const std::vector<std::string> links = {
      "http://www.example.com/",
      "http://example.com/$(touch " + d + "/made-by-dollar)",
      "http://example.com/`touch " + d + "/made-by-backtick`",
      "http://example.com/;touch " + d + "/made-by-semicolon",
      "http://example.com/a\"b'c\" ; touch " + d + "/made-by-quotes #",
      "http://example.com/x | touch " + d + "/made-by-pipe & touch " + d + "/made-by-ampersand",
      "mailto:--help@example.com",
      "FILE:///tmp/-rf $(touch " + d + "/made-by-file-link)",
      "ftp://-o/ProxyCommand=touch " + d + "/made-by-ftp",
      "http://example.com/a\nb;touch " + d + "/made-by-newline",
      std::string("http://example.com/a\0b;touch ", 29) + d + "/made-by-nul",
      "https://example.com/" + std::string(100 * 1024, 'a'),
      "-http://example.com/",
      "--new-window http://example.com/",
      "javascript:alert(1)",
      "data:text/html,<b>x</b>",
      "smb://example.com/$(touch " + d + "/made-by-smb)",
      "sh:touch " + d + "/made-by-sh",
      " http://example.com/",
      "xdg-open:http://example.com/",
  };
  QFile list(dir.filePath("links"));
  ASSERT_TRUE(list.open(QIODevice::WriteOnly));
  for (const std::string &link : links)
    list.write(QByteArray(link.data(), static_cast<qsizetype>(link.size())).toHex() + "\n");
  list.close();

  // A virtual display of our own; it tells its number on standard output.
  QProcess xvfb;
  xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
  ASSERT_TRUE(xvfb.waitForStarted(10000)) << "Xvfb (package xvfb) cannot be started";
  QByteArray number;
  while (!number.endsWith('\n') && xvfb.waitForReadyRead(10000))
    number += xvfb.readAllStandardOutput();
  ASSERT_FALSE(number.trimmed().isEmpty()) << "Xvfb told no display number";

  QProcess probe;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("DISPLAY", ":" + QString::fromLatin1(number.trimmed()));
  env.insert("PATH", dir.filePath("bin") + ":" + env.value("PATH"));
  for (const char *name : {"BROWSER", "DEFAULT_BROWSER", "WAYLAND_DISPLAY", "SNAP"})
    env.remove(name);
  probe.setProcessEnvironment(env);
  probe.start(VESKET_LINK_PROBE_EXE, {list.fileName()});
  const bool finished = probe.waitForFinished(120000);
  xvfb.terminate();
  xvfb.waitForFinished(10000);
  ASSERT_TRUE(finished) << "the probe did not finish";
  ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();

  // The clicks made, and what each should have handed on.
  std::vector<std::string> expected;
  int clicks = 0;
  for (const QByteArray &line : probe.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 2)
      continue;
    ++clicks;
    if (const auto argument = ExpectedArgument(links.at(parts[1].toULongLong())))
      expected.push_back(*argument);
  }
  EXPECT_GE(clicks, static_cast<int>(links.size()) + 12);

  // The opener runs detached: wait for the expected number of runs, then a
  // little more for any that should not come.
  std::vector<std::vector<std::string>> calls;
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 20000) {
    calls = ReadCalls(log);
    if (calls.size() >= expected.size())
      break;
    QThread::msleep(100);
  }
  QThread::msleep(1000);
  calls = ReadCalls(log);

  std::vector<std::string> received;
  for (const std::vector<std::string> &args : calls) {
    EXPECT_EQ(args.size(), 1u) << "xdg-open run with " << args.size() << " arguments";
    if (!args.empty())
      received.push_back(args.front());
  }
  std::sort(expected.begin(), expected.end());
  std::sort(received.begin(), received.end());
  EXPECT_EQ(received, expected);
  // The address and the shell payloads in allowed schemes went through, so
  // the path to the opener works and they were refused by nothing but were
  // handed on whole.
  for (std::size_t i = 0; i <= 7; ++i) {
    const std::optional<std::string> argument = ExpectedArgument(links[i]);
    ASSERT_TRUE(argument) << links[i];
    EXPECT_GE(std::count(received.begin(), received.end(), *argument), 1) << links[i];
  }
  for (const std::string &arg : received)
    std::printf("handed on: %.100s%s\n", arg.c_str(), arg.size() > 100 ? "..." : "");
  for (const std::string &arg : received) {
    EXPECT_NE(arg.front(), '-') << arg;
  }

  const QStringList made = QDir(dir.path()).entryList({"made-by-*"}, QDir::Files);
  EXPECT_TRUE(made.isEmpty()) << made.join(' ').toStdString();
}

} // namespace
} // namespace vesket
