#!/usr/bin/env python3
"""The month grids and week numbers of every month of 2002 to 2101 for
each of the three first days of the week, from Python's calendar and
datetime (standard library only).

Lines:
  G year month first  day of each cell of the month's rows (0: another month)
  W year month first  the week number shown for each day of the month
First day: 1 Monday, 2 Sunday, 3 Saturday.
"""
import calendar
import datetime
import sys

FIRST = {1: calendar.MONDAY, 2: calendar.SUNDAY, 3: calendar.SATURDAY}
# The week text's number: the ISO week of the day moved on so that the
# week's first day falls on the ISO week's Monday or later.
SHIFT = {1: 0, 2: 1, 3: 2}


def main(path):
    lines = []
    for first, weekday in FIRST.items():
        calendar.setfirstweekday(weekday)
        for year in range(2002, 2102):
            for month in range(1, 13):
                rows = calendar.monthcalendar(year, month)
                cells = [d for row in rows for d in row]
                lines.append("G %d %d %d %s" % (year, month, first, " ".join(map(str, cells))))
                days = calendar.monthrange(year, month)[1]
                weeks = [(datetime.date(year, month, d) + datetime.timedelta(days=SHIFT[first])).isocalendar()[1]
                         for d in range(1, days + 1)]
                lines.append("W %d %d %d %s" % (year, month, first, " ".join(map(str, weeks))))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
