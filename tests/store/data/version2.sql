-- A results store as the second version of the program wrote it (dumped from a file that
-- program's own code filled): six runs over the categories milk and bread. 1 done, with
-- a card listed twice and one that gave no record; 2 stopped, the categories in the other
-- order, one card changed; 3 a failed test export that never got a card list; 4 dismissed;
-- 5 interrupted with a card list and two records; 6 interrupted in its listing phase.
PRAGMA application_id = 1347637843;
PRAGMA user_version = 2;
BEGIN TRANSACTION;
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
INSERT INTO runs VALUES(1,'f4f043e9125f8a64f9e8cb519a8036c5',1700000000000,1700000020666,'done',0,'https://127.0.0.1:1',4);
INSERT INTO runs VALUES(2,'3648f2e4f502cf65a82573a8d6e704f2',1700000100222,1700000120111,'stopped',0,'https://127.0.0.1:1',3);
INSERT INTO runs VALUES(3,'b85819071b7f5ec4228e9df3ba3e1d88',1700000200444,1700000205222,'failed',1,'https://127.0.0.1:1',NULL);
INSERT INTO runs VALUES(4,'db4ca91252255e4e3f29ca490c3834b3',1700000300666,1700000400111,'dismissed',0,'https://127.0.0.1:1',2);
INSERT INTO runs VALUES(5,'8072fd35c39c15dfd1183636d2fed487',1700000500333,NULL,NULL,0,'https://127.0.0.1:1',3);
INSERT INTO runs VALUES(6,'96006dbfd2718e7f7ef79d478fe33231',1700000600555,NULL,NULL,1,'https://127.0.0.1:1',NULL);
CREATE TABLE listing_urls (
  run_id INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  url TEXT NOT NULL,
  PRIMARY KEY (run_id, position)
) WITHOUT ROWID;
INSERT INTO listing_urls VALUES(1,0,'https://127.0.0.1:1/producers/milk');
INSERT INTO listing_urls VALUES(1,1,'https://127.0.0.1:1/producers/bread');
INSERT INTO listing_urls VALUES(2,0,'https://127.0.0.1:1/producers/bread');
INSERT INTO listing_urls VALUES(2,1,'https://127.0.0.1:1/producers/milk');
INSERT INTO listing_urls VALUES(3,0,'https://127.0.0.1:1/producers/milk');
INSERT INTO listing_urls VALUES(4,0,'https://127.0.0.1:1/producers/milk');
INSERT INTO listing_urls VALUES(4,1,'https://127.0.0.1:1/producers/bread');
INSERT INTO listing_urls VALUES(5,0,'https://127.0.0.1:1/producers/milk');
INSERT INTO listing_urls VALUES(5,1,'https://127.0.0.1:1/producers/bread');
INSERT INTO listing_urls VALUES(6,0,'https://127.0.0.1:1/producers/milk');
INSERT INTO listing_urls VALUES(6,1,'https://127.0.0.1:1/producers/bread');
CREATE TABLE card_urls (
  run_id INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  url TEXT NOT NULL,
  PRIMARY KEY (run_id, position)
) WITHOUT ROWID;
INSERT INTO card_urls VALUES(1,0,'https://127.0.0.1:1/producer/a');
INSERT INTO card_urls VALUES(1,1,'https://127.0.0.1:1/producer/b');
INSERT INTO card_urls VALUES(1,2,'https://127.0.0.1:1/producer/c');
INSERT INTO card_urls VALUES(1,3,'https://127.0.0.1:1/producer/a');
INSERT INTO card_urls VALUES(2,0,'https://127.0.0.1:1/producer/a');
INSERT INTO card_urls VALUES(2,1,'https://127.0.0.1:1/producer/b');
INSERT INTO card_urls VALUES(2,2,'https://127.0.0.1:1/producer/d');
INSERT INTO card_urls VALUES(4,0,'https://127.0.0.1:1/producer/a');
INSERT INTO card_urls VALUES(4,1,'https://127.0.0.1:1/producer/e');
INSERT INTO card_urls VALUES(5,0,'https://127.0.0.1:1/producer/a');
INSERT INTO card_urls VALUES(5,1,'https://127.0.0.1:1/producer/b');
INSERT INTO card_urls VALUES(5,2,'https://127.0.0.1:1/producer/f');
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
INSERT INTO records VALUES(1,0,1700000010333,'Еда','Молоко','Сыры','Регион a','Город','ООО «a»','о a','Общество a','0771','ул. a','+7 1','+7 9a','a@example.ru','https://a.example','https://127.0.0.1:1/producer/a');
INSERT INTO records VALUES(1,1,1700000011444,'Еда','Молоко','Сыры','Регион b','Город','ООО «b»','о b','Общество b','0771','ул. b','+7 2','+7 9b','b@example.ru','https://b.example','https://127.0.0.1:1/producer/b');
INSERT INTO records VALUES(1,3,1700000013666,'Еда','Молоко','Сыры','Регион a','Город','ООО «a»','о a','Общество a','0771','ул. a','+7 1','+7 9a','a@example.ru','https://a.example','https://127.0.0.1:1/producer/a');
INSERT INTO records VALUES(2,0,1700000110555,'Еда','Молоко','Сыры','Регион a','Город','ООО «a»','о a','Общество a','0771','ул. a','+7 1','+7 9a','a@example.ru','https://a.example','https://127.0.0.1:1/producer/a');
INSERT INTO records VALUES(2,1,1700000111666,'Еда','Молоко','Сыры','Регион b','Город','ООО «b»','о b','Общество b','00123','ул. b','+7 22','+7 9b','b@example.ru','https://b.example','https://127.0.0.1:1/producer/b');
INSERT INTO records VALUES(2,2,1700000112000,'Еда','Молоко','Сыры','Регион d','Город','ООО «d»','о d','Общество d','0771','ул. d','+7 4','+7 9d','d@example.ru','https://d.example','https://127.0.0.1:1/producer/d');
INSERT INTO records VALUES(4,1,1700000310222,'Еда','Молоко','Сыры','Регион e','Город','ООО «e»','о e','Общество e','0771','ул. e','+7 5','+7 9e','e@example.ru','https://e.example','https://127.0.0.1:1/producer/e');
INSERT INTO records VALUES(5,1,1700000510666,'Еда','Молоко','Сыры','Регион b','Город','ООО «b»','о b','Общество b','00123','ул. b','+7 22','+7 9b','b@example.ru','https://b.example','https://127.0.0.1:1/producer/b');
INSERT INTO records VALUES(5,2,1700000511000,'Еда','Молоко','Сыры','Регион f','Город','ООО «f»','о f','Общество f','0771','ул. f','','+7 9f','f@example.ru','https://f.example','https://127.0.0.1:1/producer/f');
CREATE TABLE log_lines (
  run_id INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,
  seq INTEGER NOT NULL,
  line TEXT NOT NULL,
  PRIMARY KEY (run_id, seq)
) WITHOUT ROWID;
INSERT INTO log_lines VALUES(1,0,'14.11.2023 22:13:20: Подключаемся к сайту...');
INSERT INTO log_lines VALUES(1,1,'14.11.2023 22:13:20: Найдено 4 производителей');
INSERT INTO log_lines VALUES(1,2,'14.11.2023 22:13:20: https://127.0.0.1:1/producer/a: успешно');
INSERT INTO log_lines VALUES(1,3,'14.11.2023 22:13:20: https://127.0.0.1:1/producer/b: успешно');
INSERT INTO log_lines VALUES(1,4,'14.11.2023 22:13:20: https://127.0.0.1:1/producer/c: ERROR_404');
INSERT INTO log_lines VALUES(1,5,'14.11.2023 22:13:20: https://127.0.0.1:1/producer/a: успешно');
INSERT INTO log_lines VALUES(1,6,'14.11.2023 22:13:20: Сбор данных завершен');
INSERT INTO log_lines VALUES(2,0,'14.11.2023 22:13:20: Подключаемся к сайту...');
INSERT INTO log_lines VALUES(2,1,'14.11.2023 22:13:20: https://127.0.0.1:1/producer/a: успешно');
INSERT INTO log_lines VALUES(2,2,'14.11.2023 22:13:20: https://127.0.0.1:1/producer/b: успешно');
INSERT INTO log_lines VALUES(2,3,'14.11.2023 22:13:20: https://127.0.0.1:1/producer/d: успешно');
INSERT INTO log_lines VALUES(3,0,'14.11.2023 22:13:20: Подключаемся к сайту...');
INSERT INTO log_lines VALUES(3,1,'14.11.2023 22:13:20: Ошибка: что-то');
INSERT INTO log_lines VALUES(4,0,'14.11.2023 22:13:20: Подключаемся к сайту...');
INSERT INTO log_lines VALUES(4,1,'14.11.2023 22:13:20: https://127.0.0.1:1/producer/e: успешно');
INSERT INTO log_lines VALUES(5,0,'14.11.2023 22:13:20: Подключаемся к сайту...');
INSERT INTO log_lines VALUES(5,1,'14.11.2023 22:13:20: https://127.0.0.1:1/producer/b: успешно');
INSERT INTO log_lines VALUES(5,2,'14.11.2023 22:13:20: https://127.0.0.1:1/producer/f: успешно');
INSERT INTO log_lines VALUES(6,0,'14.11.2023 22:13:20: Подключаемся к сайту...');
CREATE TABLE card_sightings (
  url TEXT PRIMARY KEY,
  first_seen INTEGER NOT NULL,
  last_seen INTEGER NOT NULL
) WITHOUT ROWID;
INSERT INTO card_sightings VALUES('https://127.0.0.1:1/producer/a',1700000010333,1700000110555);
INSERT INTO card_sightings VALUES('https://127.0.0.1:1/producer/b',1700000011444,1700000111666);
INSERT INTO card_sightings VALUES('https://127.0.0.1:1/producer/d',1700000112000,1700000112000);
INSERT INTO card_sightings VALUES('https://127.0.0.1:1/producer/e',1700000310222,1700000310222);
DELETE FROM sqlite_sequence;
INSERT INTO sqlite_sequence VALUES('runs',6);
CREATE INDEX runs_by_end ON runs (ended_at);
COMMIT;
