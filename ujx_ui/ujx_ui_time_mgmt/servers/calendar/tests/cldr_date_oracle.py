#!/usr/bin/python3
"""Cases for the calendar date-time's differential test, from Python's
datetime and calendar and from dateutil's relativedelta.

    cldr_date_oracle.py MODE OUT

MODE is one of:
  secs         every day at 02:03:04 from 2002-01-01 to 2101-12-31 with its
               seconds since 2002-01-01 00:00:00: "Y M D secs"
  months       days 28 to 31 in every month of 2002..2101 moved there by
               relativedelta(months=n): "day M Y  Y' M' D'"
  years        a few month-days, 29 February among them, in every year of
               2002..2101 by relativedelta(years=n): "M D Y  Y' M' D'"
  occurrences  20,000 seeded random notes and windows with the occurrences
               found by enumerating them (a yearly note's birth year before
               2002 counts from 2002): "start repeat duration from to
               status first clipped last" (each date-time as six numbers)
"""

import calendar
import datetime
import random
import sys

from dateutil.relativedelta import relativedelta

EPOCH = datetime.datetime(2002, 1, 1)
LATEST = datetime.datetime(2101, 12, 31, 23, 59, 59)
YEARLY = 0xFFFF
MONTHLY = 0xFFFE


def secs(dt):
    return int((dt - EPOCH).total_seconds())


def fields(dt):
    if dt is None:
        return "0 0 0 0 0 0"
    return "%d %d %d %d %d %d" % (dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second)


def write_secs(out):
    day = datetime.datetime(2002, 1, 1, 2, 3, 4)
    while day.year <= 2101:
        out.write("%d %d %d %d\n" % (day.year, day.month, day.day, secs(day)))
        day += datetime.timedelta(days=1)


def write_months(out):
    for day in range(28, 32):
        base = datetime.date(2002, 1, day)
        for n in range(100 * 12):
            year, month = 2002 + n // 12, 1 + n % 12
            moved = base + relativedelta(months=n)
            assert (moved.year, moved.month) == (year, month)
            out.write("%d %d %d %d %d %d\n" % (day, month, year, moved.year, moved.month, moved.day))


def write_years(out):
    for month, day in ((2, 29), (2, 28), (3, 1), (1, 1), (12, 31)):
        base = datetime.date(2004, month, day)
        for year in range(2002, 2102):
            moved = base + relativedelta(years=year - 2004)
            out.write("%d %d %d %d %d %d\n" % (month, day, year, moved.year, moved.month, moved.day))


def occurrences(start, repeat, to):
    """Every occurrence of the note that starts at or before `to`."""
    if repeat == 0:
        if start <= to:
            yield start
        return
    if repeat == MONTHLY:
        n = 0
        while True:
            year, month = start.year + (start.month - 1 + n) // 12, 1 + (start.month - 1 + n) % 12
            day = min(start.day, calendar.monthrange(year, month)[1])
            occ = start.replace(year=year, month=month, day=day)
            if occ > to:
                return
            yield occ
            n += 1
    if repeat == YEARLY:
        year = max(start.year, 2002)  # a birth year: every year from the first one
        while True:
            day = start.day
            if (start.month, day) == (2, 29) and not calendar.isleap(year):
                day = 28
            occ = start.replace(year=year, day=day)
            if occ > to:
                return
            yield occ
            year += 1
    period = datetime.timedelta(hours=repeat)
    occ = start
    while occ <= to:
        yield occ
        occ += period


def find(start, repeat, duration, frm, to):
    """First not ended before the window start, the last starting at or
    before its end, and the first clipped to the window start."""
    length = datetime.timedelta(seconds=duration)
    touching = [occ for occ in occurrences(start, repeat, to) if occ + length >= frm]
    if not touching:
        return 8, None, None, None
    first, last = touching[0], touching[-1]
    return 0, first, max(first, frm), last


PERIODS = (1, 2, 3, 5, 7, 11, 13, 23, 24, 25, 47, 48, 72, 100, 167, 168, 169, 336, 720, 1000, 8760)
# Windows lie inside these bounds, so the month and year rules' fallbacks at
# the ends of the date range stay out of the comparison.
FIRST_WINDOW = datetime.datetime(2002, 2, 1)
LAST_WINDOW = datetime.datetime(2101, 11, 30)


def random_moment(rng, whole_hours):
    year = rng.randint(2002, 2101)
    month = rng.randint(1, 12)
    last = calendar.monthrange(year, month)[1]
    pick = rng.random()
    if pick < 0.4:
        day = last - rng.randint(0, 2)  # near the month's end
    elif pick < 0.6:
        day = 1 + rng.randint(0, 1)
    else:
        day = rng.randint(1, last)
    if rng.random() < 0.15:
        month, day = 12, 31 - rng.randint(0, 1)  # over the year end
    hour = rng.randint(0, 23)
    minute, second = (0, 0) if whole_hours else (rng.randint(0, 59), rng.randint(0, 59))
    return datetime.datetime(year, month, day, hour, minute, second)


def random_case(rng):
    kind = rng.random()
    if kind < 0.15:
        repeat = 0
    elif kind < 0.55:
        repeat = rng.choice(PERIODS)
    elif kind < 0.8:
        repeat = MONTHLY
    else:
        repeat = YEARLY
    whole_hours = rng.random() < 0.3  # ties: occurrences ending or starting exactly at the window's ends
    hour = 3600 if whole_hours else 1

    frm = random_moment(rng, whole_hours)
    frm = min(max(frm, FIRST_WINDOW), LAST_WINDOW)
    length = rng.choice((0, 1, 3600, rng.randint(0, 86400 // hour) * hour, rng.randint(0, 10 * 86400 // hour) * hour,
                         rng.randint(0, 70 * 86400 // hour) * hour, rng.randint(0, 400 * 86400 // hour) * hour))
    to = min(frm + datetime.timedelta(seconds=length), LAST_WINDOW)

    duration = rng.choice((0, 1, 3600, 86400, rng.randint(0, 28 * 86400 // hour - 1) * hour,
                           rng.randint(0, 3 * 86400 // hour) * hour))
    if repeat == 0:
        back = rng.choice((3 * 86400, 30 * 86400))
    elif repeat in (MONTHLY, YEARLY):
        back = (4 if repeat == MONTHLY else 15) * 366 * 86400
    else:
        back = min(repeat * 3600 * 2000, 100 * 366 * 86400)
    offset = rng.randint(-length - 2 * 86400, back) // hour * hour
    start = frm - datetime.timedelta(seconds=offset)
    if repeat == MONTHLY and rng.random() < 0.5:
        day = rng.randint(28, 31)
        if day <= calendar.monthrange(start.year, start.month)[1]:
            start = start.replace(day=day)
    if repeat == YEARLY and rng.random() < 0.6:
        # Near the window's month and day some years before.
        near = frm - datetime.timedelta(seconds=rng.randint(-3 * 86400, 3 * 86400) // hour * hour)
        year = max(2002, near.year - rng.randint(0, 15))
        start = near.replace(year=year, day=28) if (near.month, near.day) == (2, 29) else near.replace(year=year)
    if repeat == YEARLY and rng.random() < 0.3:
        leap = start.year - start.year % 4
        if calendar.isleap(leap) and leap >= 2004:
            start = start.replace(year=leap, month=2, day=29)
    start = max(start, EPOCH)
    if repeat == YEARLY and rng.random() < 0.1:
        year = rng.randint(1, 2001)
        if (start.month, start.day) == (2, 29) or rng.random() < 0.2:
            year = rng.choice((1980, 1996, 2000))  # leap birth years
        start = start.replace(year=year)
    return start, repeat, duration, frm, to


def write_occurrences(out):
    rng = random.Random(157)
    for _ in range(20000):
        start, repeat, duration, frm, to = random_case(rng)
        status, first, clipped, last = find(start, repeat, duration, frm, to)
        out.write("%s %d %d %s %s %d %s %s %s\n" % (fields(start), repeat, duration, fields(frm), fields(to), status,
                                                     fields(first), fields(clipped), fields(last)))


def main():
    mode, path = sys.argv[1], sys.argv[2]
    writers = {"secs": write_secs, "months": write_months, "years": write_years, "occurrences": write_occurrences}
    with open(path, "w") as out:
        writers[mode](out)


if __name__ == "__main__":
    main()
