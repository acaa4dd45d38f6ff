-- Seed rows: the schema version, the brokerage itself (organisation 0), currencies and the
-- reference lists of contracts and declarations.

-- The schema version is the number of the last step in upgrade/ (the database is made as it
-- stands after that step).
INSERT INTO ZZSYSINFO (DB_VERSION) VALUES ('19');

INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (0, 'Таможенный брокер');

INSERT INTO VALUTA (ID_VAL, NAME_VAL, MARKED) VALUES ('643', 'Российский рубль', 0);
INSERT INTO VALUTA (ID_VAL, NAME_VAL, MARKED) VALUES ('810', 'Российский рубль (810)', 0);
INSERT INTO VALUTA (ID_VAL, NAME_VAL, MARKED) VALUES ('840', 'Доллар США', 1);
INSERT INTO VALUTA (ID_VAL, NAME_VAL, MARKED) VALUES ('978', 'Евро', 1);

-- Blank kinds the loaders take by their keys: 0 the first sheet of a declaration, 1 an
-- additional sheet; 2 and 3 the same for the declaration types with sheets of their own. Kinds
-- added by the user are numbered from 4.
INSERT INTO BLANK_TYPES (ID_BLANK, BLANK_NAME) VALUES (0, 'ТД1');
INSERT INTO BLANK_TYPES (ID_BLANK, BLANK_NAME) VALUES (1, 'ТД2');
INSERT INTO BLANK_TYPES (ID_BLANK, BLANK_NAME) VALUES (2, 'ТД3');
INSERT INTO BLANK_TYPES (ID_BLANK, BLANK_NAME) VALUES (3, 'ТД4');
ALTER SEQUENCE GEN_BLANK_TYPES RESTART WITH 3;

INSERT INTO ZZDOGSTATE (ID, NAME) VALUES ('01', 'Оформляется');
INSERT INTO ZZDOGSTATE (ID, NAME) VALUES ('02', 'Действующий');
INSERT INTO ZZDOGSTATE (ID, NAME) VALUES ('03', 'Закрыт');

INSERT INTO ZZDOGTYPE (ID, NAME) VALUES ('01', 'Таможенное оформление');
INSERT INTO ZZDOGTYPE (ID, NAME) VALUES ('02', 'Хранение');
INSERT INTO ZZDOGTYPE (ID, NAME) VALUES ('03', 'Транспортная экспедиция');

INSERT INTO ZZTRANSPORT (ID, NAME) VALUES ('1', 'Морской');
INSERT INTO ZZTRANSPORT (ID, NAME) VALUES ('2', 'Железнодорожный');
INSERT INTO ZZTRANSPORT (ID, NAME) VALUES ('3', 'Автомобильный');
INSERT INTO ZZTRANSPORT (ID, NAME) VALUES ('4', 'Воздушный');
INSERT INTO ZZTRANSPORT (ID, NAME) VALUES ('5', 'Почтовый');

INSERT INTO ZZPAYTYPE (ID, NAME) VALUES ('01', 'Предоплата');
INSERT INTO ZZPAYTYPE (ID, NAME) VALUES ('02', 'Оплата по факту');
INSERT INTO ZZPAYTYPE (ID, NAME) VALUES ('03', 'Отсрочка платежа');

INSERT INTO ZZGTDTYPES (NAME) VALUES ('ИМ40');
INSERT INTO ZZGTDTYPES (NAME) VALUES ('ИМ51');
INSERT INTO ZZGTDTYPES (NAME) VALUES ('ИМ70');
INSERT INTO ZZGTDTYPES (NAME) VALUES ('ЭК10');
INSERT INTO ZZGTDTYPES (NAME) VALUES ('ЭК31');
INSERT INTO ZZGTDTYPES (NAME) VALUES ('ЭК70');
INSERT INTO ZZGTDTYPES (NAME) VALUES ('ТТ');
