/*
 * Pure decisions for the extra-registration tabs, computed from row values alone so that colour
 * rules and button handlers can call them: row colours, the buttons a row offers, whether a
 * remembered row survives a reload, and how a stored announcement is shown. Announcements in
 * rich-text format go through a small scanner that keeps only the visible characters and turns
 * paragraph, line and tab control words into breaks and tabs.
 */
#include "client/extra_registration/rules.h"

#include <algorithm>

#include <QStringList>

namespace qzv::client::extra {

std::optional<Rgb> summerCourseColour(double diem, qint64 hocKy, CellState state) {
  // A mark above 0 overrides selection, so a course with a mark stays grey; 0 or a negative mark
  // falls through to the semester colour.
  if (diem > 0) return kGrey;
  if (!state.notJustSelected()) return std::nullopt;
  // Example: HocKy 3 gives money green, HocKy 4 aqua.
  return hocKy % 2 != 0 ? kMoneyGreen : kAqua;
}

std::optional<Rgb> summerCourseColour(const RecordView& row, CellState state) {
  return summerCourseColour(row.FieldByName(QStringLiteral("Diem")).AsFloat(),
                            row.FieldByName(QStringLiteral("HocKy")).AsInteger(), state);
}

std::optional<Rgb> summerRegistrationColour(qint64 trangThai, int recNo, CellState state) {
  // State 0 is red before the selection is even looked at.
  if (trangThai == 0) return kRed;
  if (recNo % 2 != 0 && state.notJustSelected()) return kMoneyGreen;
  return std::nullopt;
}

int timeOfDayValue(int itemIndex) { return itemIndex + 1; }

// Any Loai other than 1 or 2 offers neither button; Loai 1 gives {true, false}.
RetakeOffer retakeOffer(qint64 loai) { return {loai == 1, loai == 2}; }

bool retakeGoesOn(const QString& diemChu, const QString& dangKy, bool registering) {
  if (diemChu == QStringLiteral("P")) return false;
  const bool registered = dangKy == QStringLiteral("X");
  // Example: DangKy "X" while registering gives false, so the press does nothing.
  return registering ? !registered : registered;
}

EnglishOffer englishOffer(bool readOnly, qint64 dk, std::optional<bool> registered) {
  // A negative DK or a ReadOnly session closes both buttons.
  const bool open = !readOnly && dk >= 0;
  // With the registration unknown, both buttons simply follow open. Example: readOnly false, dk 0,
  // registered true gives {false, true}.
  if (!registered) return {open, open};
  return {open && !*registered, open && *registered};
}

// A remembered 0 or negative row number never counts as a row.
bool rowStillThere(int recNo, int count) { return recNo > 0 && recNo <= count; }

namespace {

// The visible text of a rich-text-format document: groups and control
// words dropped, \par and \line as line breaks, \'hh and \uN as characters.
QString rtfText(const QString& rtf) {
  QString out;
  for (qsizetype i = 0; i < rtf.size(); ++i) {
    const QChar c = rtf[i];
    if (c == QLatin1Char('{')) {
      // Groups that hold no text (tables, document information, ignorable
      // destinations) are skipped whole.
      static const QStringList hidden = {QStringLiteral("\\*"),        QStringLiteral("\\fonttbl"),
                                         QStringLiteral("\\colortbl"), QStringLiteral("\\stylesheet"),
                                         QStringLiteral("\\info"),     QStringLiteral("\\pict")};
      // rest starts just after the brace, so a group such as {\fonttbl ...} matches by its first
      // control word.
      const QStringView rest = QStringView(rtf).mid(i + 1);
      if (std::any_of(hidden.begin(), hidden.end(), [&](const QString& h) { return rest.startsWith(h); })) {
        int depth = 0;
        // The scan starts again at the opening brace so that depth counts it, and it stops on the
        // matching close, which the outer ++i then steps past. An unmatched hidden group swallows
        // the rest of the text.
        for (; i < rtf.size(); ++i) {
          if (rtf[i] == QLatin1Char('\\')) {
            ++i;  // an escaped brace does not count
          } else if (rtf[i] == QLatin1Char('{')) {
            ++depth;
          } else if (rtf[i] == QLatin1Char('}') && --depth == 0) {
            break;
          }
        }
      }
      continue;
    } else if (c == QLatin1Char('}')) {
      // A closing brace of a displayed group carries no text.
      continue;
    } else if (c == QLatin1Char('\\')) {
      // A backslash as the last character ends the text.
      if (i + 1 >= rtf.size()) break;
      const QChar n = rtf[i + 1];
      if (n == QLatin1Char('\\') || n == QLatin1Char('{') || n == QLatin1Char('}')) {
        out += n;
        ++i;
        continue;
      }
      // \'hh needs two hex digits. i += 3 lands on the second digit, and the loop's ++i moves past
      // it; a pair that is not hex is dropped.
      if (n == QLatin1Char('\'') && i + 3 < rtf.size()) {
        bool ok = false;
        const int code = rtf.mid(i + 2, 2).toInt(&ok, 16);
        if (ok) out += QChar(code);
        i += 3;
        continue;
      }
      // A control word is its run of letters (ending at j), followed by an optional signed number
      // (ending at k).
      qsizetype j = i + 1;
      while (j < rtf.size() && rtf[j].isLetter()) ++j;
      const QString word = rtf.mid(i + 1, j - i - 1);
      qsizetype k = j;
      if (k < rtf.size() && (rtf[k] == QLatin1Char('-') || rtf[k].isDigit())) {
        ++k;
        while (k < rtf.size() && rtf[k].isDigit()) ++k;
      }
      const QString number = rtf.mid(j, k - j);
      if (word == QStringLiteral("par") || word == QStringLiteral("line")) out += QLatin1Char('\n');
      if (word == QStringLiteral("tab")) out += QLatin1Char('\t');
      if (word == QStringLiteral("u")) {
        int u = number.toInt();
        if (u < 0) u += 65536;
        out += QChar(u);
        // The fallback character that follows \uN.
        if (k < rtf.size() && rtf[k] == QLatin1Char(' ')) ++k;
        if (k < rtf.size() && rtf[k] == QLatin1Char('?')) ++k;
        // Setting i = k - 1 makes the outer ++i resume at k, after the skipped fallback.
        i = k - 1;
        continue;
      }
      // One blank ends a control word and is not text.
      if (k < rtf.size() && rtf[k] == QLatin1Char(' ')) ++k;
      i = k - 1;
    } else if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
      out += c;
    }
  }
  // Blanks and breaks left at either end, such as one from a final \par, are dropped.
  return out.trimmed();
}

}  // namespace

Announcement announcement(const QString& stored) {
  // Checked in order: rich-text format by its opening, then anything containing both < and > is
  // taken as HTML, otherwise plain text. Plain text that contains both signs is therefore shown as
  // HTML.
  if (stored.startsWith(QStringLiteral("{\\rtf"))) return {rtfText(stored), false};
  if (stored.contains(QLatin1Char('<')) && stored.contains(QLatin1Char('>'))) return {stored, true};
  return {stored, false};
}

}  // namespace qzv::client::extra
