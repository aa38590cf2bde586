-- A results store as the first version of the program wrote it: three runs, two ended
-- (the second records a card the first recorded too) and one interrupted.
PRAGMA application_id = 1347637843;
PRAGMA user_version = 1;
CREATE TABLE runs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  lock_key TEXT NOT NULL UNIQUE,
  started_at INTEGER NOT NULL,
  ended_at INTEGER,
  outcome TEXT CHECK (outcome IN ('done', 'stopped', 'failed', 'dismissed')),
  test_export INTEGER NOT NULL,
  base_url TEXT NOT NULL,
  card_count INTEGER,
  CHECK ((ended_at IS NULL) = (outcome IS NULL))
);
CREATE TABLE listing_urls (
  run_id INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  url TEXT NOT NULL,
  PRIMARY KEY (run_id, position)
) WITHOUT ROWID;
CREATE TABLE card_urls (
  run_id INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  url TEXT NOT NULL,
  PRIMARY KEY (run_id, position)
) WITHOUT ROWID;
CREATE TABLE records (
  run_id INTEGER NOT NULL,
  position INTEGER NOT NULL,
  fetched_at INTEGER NOT NULL,
  section TEXT NOT NULL, subsection TEXT NOT NULL, subsection2 TEXT NOT NULL,
  region TEXT NOT NULL, city TEXT NOT NULL, name TEXT NOT NULL, description TEXT NOT NULL,
  legal_entity TEXT NOT NULL, inn TEXT NOT NULL, address TEXT NOT NULL, phone TEXT NOT NULL,
  whatsapp TEXT NOT NULL, email TEXT NOT NULL, website TEXT NOT NULL, card_url TEXT NOT NULL,
  PRIMARY KEY (run_id, position),
  FOREIGN KEY (run_id, position) REFERENCES card_urls (run_id, position) ON DELETE CASCADE
) WITHOUT ROWID;
CREATE TABLE log_lines (
  run_id INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,
  seq INTEGER NOT NULL,
  line TEXT NOT NULL,
  PRIMARY KEY (run_id, seq)
) WITHOUT ROWID;
CREATE INDEX runs_by_end ON runs (ended_at);

INSERT INTO runs VALUES
  (1, 'k1', 1700000000000, 1700000600000, 'done', 0, 'https://127.0.0.1:1', 2),
  (2, 'k2', 1700001000000, 1700001600000, 'stopped', 0, 'https://127.0.0.1:1', 2),
  (3, 'k3', 1700002000000, NULL, NULL, 1, 'https://127.0.0.1:1', 3);
INSERT INTO listing_urls VALUES
  (1, 0, 'https://127.0.0.1:1/producers'),
  (2, 0, 'https://127.0.0.1:1/producers'),
  (3, 0, 'https://127.0.0.1:1/producers/milk'),
  (3, 1, 'https://127.0.0.1:1/producers/bread');
INSERT INTO card_urls VALUES
  (1, 0, 'https://127.0.0.1:1/producer/a'), (1, 1, 'https://127.0.0.1:1/producer/b'),
  (2, 0, 'https://127.0.0.1:1/producer/b'), (2, 1, 'https://127.0.0.1:1/producer/c'),
  (3, 0, 'https://127.0.0.1:1/producer/c'), (3, 1, 'https://127.0.0.1:1/producer/d'),
  (3, 2, 'https://127.0.0.1:1/producer/e');
INSERT INTO records VALUES
  (1, 0, 1700000100000, 'Еда', 'Молоко', 'Сыры', 'Регион', 'Город', 'А', 'о А', 'ООО А', '1',
   'ул. 1', '+7 1', '+7 11', 'a@example.ru', 'https://a.example', 'https://127.0.0.1:1/producer/a'),
  (1, 1, 1700000200000, 'Еда', 'Молоко', 'Сыры', 'Регион', 'Город', 'Б', 'о Б', 'ООО Б', '2',
   'ул. 2', '+7 2', '+7 22', 'b@example.ru', 'https://b.example', 'https://127.0.0.1:1/producer/b'),
  (2, 0, 1700001100000, 'Еда', 'Молоко', 'Сыры', 'Регион', 'Город', 'Б', 'о Б', 'ООО Б', '2',
   'ул. 2', '+7 2', '+7 22', 'b@example.ru', 'https://b.example', 'https://127.0.0.1:1/producer/b'),
  (3, 1, 1700002100000, 'Еда', 'Хлеб', '', 'Регион', 'Город', 'Г', 'о Г', 'ООО Г', '4',
   'ул. 4', '+7 4', '', 'd@example.ru', '', 'https://127.0.0.1:1/producer/d');
INSERT INTO log_lines VALUES
  (1, 0, '14.11.2023 22:13:20: Начинаем работу по выгрузке'),
  (3, 0, '14.11.2023 22:46:40: Начинаем работу по выгрузке'),
  (3, 1, '14.11.2023 22:48:20: https://127.0.0.1:1/producer/d: успешно');
