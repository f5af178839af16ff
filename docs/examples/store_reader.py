import sqlite3

db = sqlite3.connect("ticks.db", timeout=5)
for ticker, at, close, records in db.execute("""
        SELECT s.ticker, datetime(r.time / 1000, 'unixepoch'), r.close,
               (SELECT count(*) FROM records WHERE scrip_id = s.id)
        FROM scrips s JOIN records r ON r.scrip_id = s.id
        WHERE r.time = (SELECT max(time) FROM records WHERE scrip_id = s.id)
        ORDER BY s.ticker"""):
    print(f"{ticker:12} {at} {close:10g} ({records} records)")
db.close()
