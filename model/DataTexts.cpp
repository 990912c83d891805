/*
 * Holds the short messages about a player's own data in twelve languages and looks them up by key
 * and language. The table is constant and private to this file, so what callers get is a copy of
 * one text or the list of keys. A lookup walks the rows for the key first, then lets
 * languageColumn turn the language into an index into that row. The table therefore depends on the
 * column order that languageColumn uses, and nothing here checks that the two agree.
 */
#include "model/DataTexts.h"

#include "model/Translations.h"

namespace quindle {

namespace {

// Each row is a key and its texts in one fixed order: English, traditional Chinese, simplified
// Chinese, Korean, Japanese, Spanish, French, German, Norwegian, Italian, Russian, Portuguese. A
// text left out in the middle moves the later ones a column forward, so players would read the
// wrong language. Where a long text runs over two quoted pieces with no comma between them, as the
// German one of data_damaged does, the pieces are one text; a comma there would make two columns.
// The limits 0 and 130 are written out in each age_range text, so a new range means changing all
// twelve.
const TextRow kTexts[] = {
    {"age_range",
     {"Age: a number from 0 to 130", "年齡：請輸入 0 到 130 的數字", "年龄：请输入 0 到 130 的数字",
      "나이: 0부터 130까지의 숫자", "年齢：0 から 130 までの数字", "Edad: un número de 0 a 130",
      "Âge : un nombre de 0 à 130", "Alter: eine Zahl von 0 bis 130", "Alder: et tall fra 0 til 130",
      "Età: un numero da 0 a 130", "Возраст: число от 0 до 130", "Idade: um número de 0 a 130"}},
    {"name_long",
     {"Name: too long", "姓名：太長了", "姓名：太长了", "이름: 너무 깁니다", "名前：長すぎます",
      "Nombre: demasiado largo", "Nom : trop long", "Name: zu lang", "Navn: for langt", "Nome: troppo lungo",
      "Имя: слишком длинное", "Nome: longo demais"}},
    {"not_kept_read_only",
     {"Your progress can't be saved: the app's folder is read-only.", "無法儲存你的進度：程式的資料夾是唯讀的。",
      "无法保存你的进度：程序的文件夹是只读的。", "진행 상황을 저장할 수 없습니다: 앱 폴더가 읽기 전용입니다.",
      "進み具合を保存できません：アプリのフォルダーが読み取り専用です。",
      "Tu progreso no se puede guardar: la carpeta de la app es de solo lectura.",
      "Ta progression ne peut pas être enregistrée : le dossier de l'app est en lecture seule.",
      "Dein Fortschritt kann nicht gespeichert werden: Der Ordner der App ist schreibgeschützt.",
      "Fremgangen din kan ikke lagres: appens mappe er skrivebeskyttet.",
      "I tuoi progressi non possono essere salvati: la cartella dell'app è di sola lettura.",
      "Твой прогресс не сохранить: папка приложения только для чтения.",
      "Seu progresso não pode ser salvo: a pasta do app é somente leitura."}},
    {"not_kept_full",
     {"Your progress can't be saved: the disk is full.", "無法儲存你的進度：磁碟已滿。", "无法保存你的进度：磁盘已满。",
      "진행 상황을 저장할 수 없습니다: 디스크가 가득 찼습니다.", "進み具合を保存できません：ディスクがいっぱいです。",
      "Tu progreso no se puede guardar: el disco está lleno.",
      "Ta progression ne peut pas être enregistrée : le disque est plein.",
      "Dein Fortschritt kann nicht gespeichert werden: Der Datenträger ist voll.",
      "Fremgangen din kan ikke lagres: disken er full.",
      "I tuoi progressi non possono essere salvati: il disco è pieno.", "Твой прогресс не сохранить: диск заполнен.",
      "Seu progresso não pode ser salvo: o disco está cheio."}},
    {"not_kept_unwritable",
     {"Your progress can't be saved: the app's folder can't be written to.", "無法儲存你的進度：無法寫入程式的資料夾。",
      "无法保存你的进度：无法写入程序的文件夹。", "진행 상황을 저장할 수 없습니다: 앱 폴더에 쓸 수 없습니다.",
      "進み具合を保存できません：アプリのフォルダーに書き込めません。",
      "Tu progreso no se puede guardar: no se puede escribir en la carpeta de la app.",
      "Ta progression ne peut pas être enregistrée : impossible d'écrire dans le dossier de l'app.",
      "Dein Fortschritt kann nicht gespeichert werden: In den Ordner der App kann nicht geschrieben werden.",
      "Fremgangen din kan ikke lagres: appens mappe kan ikke skrives til.",
      "I tuoi progressi non possono essere salvati: impossibile scrivere nella cartella dell'app.",
      "Твой прогресс не сохранить: в папку приложения нельзя записать.",
      "Seu progresso não pode ser salvo: não é possível gravar na pasta do app."}},
    {"data_damaged",
     {"Your saved data was damaged. What could be read is kept; the damaged file is set aside.",
      "你儲存的資料已損壞。能讀取的部分已保留，損壞的檔案另外存放。",
      "你保存的数据已损坏。能读取的部分已保留，损坏的文件另外存放。",
      "저장된 데이터가 손상되었습니다. 읽을 수 있는 부분은 남기고, 손상된 파일은 따로 보관했습니다.",
      "保存データが壊れていました。読めた部分は残し、壊れたファイルは別に保管しました。",
      "Tus datos guardados estaban dañados. Se conserva lo que se pudo leer; el archivo dañado se guarda aparte.",
      "Tes données enregistrées étaient abîmées. Ce qui a pu être lu est gardé ; le fichier abîmé est mis de côté.",
      "Deine gespeicherten Daten waren beschädigt. Was lesbar war, bleibt erhalten; die beschädigte Datei liegt "
      "daneben.",
      "De lagrede dataene dine var skadet. Det som kunne leses er beholdt; den skadde filen er lagt til side.",
      "I tuoi dati salvati erano danneggiati. Ciò che si è potuto leggere è conservato; il file danneggiato è messo "
      "da parte.",
      "Сохранённые данные были повреждены. Всё, что удалось прочитать, сохранено; повреждённый файл отложен.",
      "Seus dados salvos estavam danificados. O que pôde ser lido foi mantido; o arquivo danificado foi guardado à "
      "parte."}},
    {"data_remade",
     {"Part of your saved data was missing and has been set up again.", "你儲存的資料缺少了一部分，已重新建立。",
      "你保存的数据缺少了一部分，已重新建立。", "저장된 데이터의 일부가 없어져 다시 만들었습니다.",
      "保存データの一部がなくなっていたので、作り直しました。",
      "Faltaba una parte de tus datos guardados y se ha vuelto a crear.",
      "Une partie de tes données enregistrées manquait et a été recréée.",
      "Ein Teil deiner gespeicherten Daten fehlte und wurde neu angelegt.",
      "En del av de lagrede dataene dine manglet og er laget på nytt.",
      "Una parte dei tuoi dati salvati mancava ed è stata ricreata.",
      "Часть сохранённых данных пропала и создана заново.",
      "Uma parte dos seus dados salvos estava faltando e foi recriada."}},
};

}  // namespace

// Gives the keys in table order, read from the rows themselves, so a new row appears here without
// a second list to keep up. A key entered twice would be listed twice.
std::vector<std::string> dataTextKeys() {
    std::vector<std::string> keys;
    for (const TextRow& r : kTexts) keys.push_back(r.key);
    return keys;
}

// Compares the key exactly, case included, and stops at the first match: "name_long" is found at
// the second row, and a later row with the same key would never be reached. The column is used as
// an index without a check here, so languageColumn has to return a valid one for whatever lang it
// is given.
std::string dataText(const std::string& key, const std::string& lang) {
    for (const TextRow& r : kTexts)
        if (key == r.key) return r.text[languageColumn(lang)];
    // No row matched. Nothing is logged, so the empty text is the one sign a caller gets of a
    // misspelt key.
    return "";
}

}  // namespace quindle
