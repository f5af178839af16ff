-- NIFTY's one-minute bars of the store's latest day, made from its ticks
-- (BarPeriod=0); a store of BarPeriod=60 has them as written: period = 60000
SELECT strftime('%H:%M', m.minute * 60, 'unixepoch') AS bar, o.open, m.high, m.low, c.close, m.volume
FROM (SELECT scrip_id, time / 60000 AS minute, min(time) AS first, max(time) AS last,
             max(high) AS high, min(low) AS low, sum(volume) AS volume
      FROM records
      WHERE scrip_id = (SELECT id FROM scrips WHERE ticker = 'NIFTY') AND period = 0
        AND time >= (SELECT max(time) / 86400000 * 86400000 FROM records)
      GROUP BY minute) m
JOIN records o ON o.scrip_id = m.scrip_id AND o.time = m.first AND o.period = 0
JOIN records c ON c.scrip_id = m.scrip_id AND c.time = m.last AND c.period = 0
ORDER BY m.minute;

-- The last price of every scrip
SELECT s.ticker, r.close, datetime(r.time / 1000, 'unixepoch') AS at
FROM scrips s JOIN records r ON r.scrip_id = s.id
WHERE r.time = (SELECT max(time) FROM records WHERE scrip_id = s.id);

-- NIFTY's ticks of the last five minutes it traded
SELECT strftime('%H:%M:%S', r.time / 1000, 'unixepoch') || printf('.%03d', r.time % 1000) AS at,
       r.close, r.volume, r.bid, r.ask
FROM records r
WHERE r.scrip_id = (SELECT id FROM scrips WHERE ticker = 'NIFTY') AND r.period = 0
  AND r.time >= (SELECT max(time) FROM records WHERE scrip_id = r.scrip_id AND period = 0) - 5 * 60000
ORDER BY r.time;
