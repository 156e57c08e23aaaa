-- A small shop: its customers, and the orders they placed.
-- Build the database with:  sqlite3 shop.db < shop.sql

CREATE TABLE customers (
  customer_id INTEGER PRIMARY KEY,
  name        TEXT NOT NULL,
  city        TEXT,
  segment     TEXT
);

INSERT INTO customers (customer_id, name, city, segment) VALUES
  (1, 'Hartley, Ann', 'St. Ives', 'retail'),
  (2, 'Okafor, Chidi', 'Ely', 'trade'),
  (3, 'Lindqvist, Elsa', 'Ripon', 'online'),
  (4, 'Moreau, Luc', 'St. Albans', 'retail'),
  (5, 'Patel, Priya', 'York', 'trade'),
  (6, 'Brennan & Sons Ltd.', 'Truro', 'online'),
  (7, 'Kowalski, Marta', 'Durham', 'retail'),
  (8, 'Tanaka, Kenji', 'Bath', 'trade'),
  (9, 'Osei, Ama', 'Wells', 'online'),
  (10, 'Fairbairn, Iain', 'Lichfield', 'retail'),
  (11, 'Delacroix, Amelie', 'St. Ives', 'trade'),
  (12, 'Nakamura, Yui', 'Ely', 'online'),
  (13, 'Whitlock, Grace', 'Ripon', NULL),
  (14, 'Achterberg, Joost', 'St. Albans', 'trade'),
  (15, 'Quist, Tove', 'York', 'online'),
  (16, 'Rossi, Paolo', 'Truro', 'retail'),
  (17, 'Haddad & Sons Ltd.', NULL, 'trade'),
  (18, 'Pemberton, Hugh', 'Bath', 'online'),
  (19, 'Oyelaran, Tunde', 'Wells', 'retail'),
  (20, 'Sorensen, Mette', 'Lichfield', 'trade'),
  (21, 'Castellanos, Diego', 'St. Ives', 'online'),
  (22, 'Marsh, Ruth', 'Ely', 'retail'),
  (23, 'Ibarra, Ines', 'Ripon', 'trade'),
  (24, 'Vance, Cole', 'St. Albans', 'online'),
  (25, 'Thorne, Eve', 'York', 'retail'),
  (26, 'Adeyemi, Bola', 'Truro', NULL),
  (27, 'Blackwood, Nell', 'Durham', 'online'),
  (28, 'Kerrigan & Sons Ltd.', 'Bath', 'retail'),
  (29, 'Lund, Sven', 'Wells', 'trade'),
  (30, 'Mbeki, Thabo', 'Lichfield', 'online'),
  (31, 'Novak, Ivana', 'St. Ives', 'retail'),
  (32, 'Prescott, Miles', 'Ely', 'trade'),
  (33, 'Ruiz, Lucia', 'Ripon', 'online'),
  (34, 'Sato, Ren', NULL, 'retail'),
  (35, 'Ulrich, Klaus', 'York', 'trade'),
  (36, 'Varga, Zsofia', 'Truro', 'online'),
  (37, 'Winslow, Ada', 'Durham', 'retail'),
  (38, 'Yilmaz, Emre', 'Bath', 'trade'),
  (39, 'Zeller & Sons Ltd.', 'Wells', NULL),
  (40, 'Abbott, Tom', 'Lichfield', 'retail');

CREATE TABLE orders (
  order_id    INTEGER PRIMARY KEY,
  customer_id INTEGER NOT NULL REFERENCES customers (customer_id),
  order_date  DATE,
  amount      REAL,
  status      TEXT,
  note        TEXT
);

-- 400 orders through 2023, spread over the customers by fixed arithmetic so that every build
-- gives the same rows. Some amounts are missing, and a few notes hold commas, points and colons.
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)
INSERT INTO orders (order_id, customer_id, order_date, amount, status, note)
SELECT
  i,
  1 + (i * 7919) % 40,
  date('2023-01-01', '+' || ((i * 37) % 365) || ' days'),
  CASE WHEN i % 23 = 0 THEN NULL
       ELSE round(4.5 + ((i * 2654435761) % 40000) / 100.0, 2) END,
  CASE (i * 2654435761 / 7) % 20
       WHEN 0 THEN 'open' WHEN 1 THEN 'open' WHEN 2 THEN 'open'
       WHEN 18 THEN 'returned' WHEN 19 THEN 'returned'
       ELSE CASE WHEN (i * 2654435761 / 7) % 20 < 10 THEN 'paid' ELSE 'shipped' END END,
  CASE i % 9
       WHEN 0 THEN 'gift wrap, 2 boxes'
       WHEN 4 THEN 'deliver after 5 p.m.'
       WHEN 7 THEN 'call first: side door'
       ELSE NULL END
FROM n;
