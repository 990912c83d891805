// The text table: every key in all twelve languages. A language outside them falls back.
#include "model/Translations.h"
#include "engine/core/Ascii.h"

#include <cctype>

namespace quindle {

// A code's position here is the column its text has in every row of kRows: build() pairs the two
// by index, and languageColumn returns the same index. Moving or inserting a code means moving
// that column in each row as well, or texts end up under the wrong language. English has to stay
// at 0, the value languageColumn closes with. Chinese is listed by script only, so "zh-TW" and
// "zh" match nothing here until languageFallbacks adds a script to try.
const char* const kLanguageCodes[kLanguageCount] = {"en", "zh-Hant", "zh-Hans", "ko", "ja", "es",
                                                    "fr", "de",      "no",      "it", "ru", "pt"};

namespace {

// Each row is a key and its texts in the order of kLanguageCodes. Keys are matched exactly,
// capitals and spaces included, and a key need not equal its English text: "Total Score" and
// "score" both read "Score" in English but differ in Chinese. A key renamed here and not where it
// is asked for makes translations() show the bare key. "{date}" in "kept_list" is returned as it
// stands, for the caller to fill in.
const TextRow kRows[] = {
    {"highscore",
     {"High Score", "最高分數", "最高分数", "최고 점수", "ハイスコア", "Récord", "Meilleur score", "Highscore",
      "Rekord", "Record", "Рекорд", "Recorde"}},
    {"score",
     {"Score", "分數", "分數", "점수", "スコア", "Puntuación", "Score", "Punkte", "Poeng", "Punteggio", "Очки",
      "Pontuação"}},
    {"yes", {"Yes", "是", "是", "예", "はい", "Sí", "Oui", "Ja", "Ja", "Sì", "Да", "Sim"}},
    {"no", {"No", "否", "否", "아니요", "いいえ", "No", "Non", "Nein", "Nei", "No", "Нет", "Não"}},
    {"adult",
     {"Adult", "成人", "成人", "성인", "大人", "Adulto", "Adulte", "Erwachsene", "Voksen", "Adulto", "Взрослый",
      "Adulto"}},
    {"kids",
     {"Kids", "儿童", "儿童", "어린이", "子供", "Niños", "Enfants", "Kinder", "Barn", "Bambini", "Дети", "Crianças"}},
    {"easy", {"Easy", "容易", "容易", "쉬움", "簡単", "Fácil", "Facile", "Leicht", "Lett", "Facile", "Легко", "Fácil"}},
    {"medium",
     {"Medium", "中等", "中等", "보통", "普通", "Medio", "Moyen", "Mittel", "Middels", "Medio", "Средне", "Médio"}},
    {"hard",
     {"Hard", "困難", "困难", "어려움", "難しい", "Difícil", "Difficile", "Schwer", "Vanskelig", "Difficile", "Сложно",
      "Difícil"}},
    {"expert",
     {"Expert", "專家", "专家", "전문가", "上級", "Experto", "Expert", "Experte", "Ekspert", "Esperto", "Эксперт",
      "Especialista"}},
    {"exit",
     {"Exit the Application", "退出應用程序", "退出应用程序", "앱 종료", "アプリを終了", "Salir de la aplicación",
      "Quitter l'application", "App beenden", "Avslutt appen", "Esci dall'applicazione", "Выйти из приложения",
      "Sair do aplicativo"}},
    {"really",
     {"Really Want to Exit?", "真的要退出", "真的要退出", "정말 종료하시겠습니까?", "本当に終了しますか？",
      "¿Seguro que quieres salir?", "Voulez-vous vraiment quitter ?", "Wirklich beenden?", "Vil du virkelig avslutte?",
      "Vuoi davvero uscire?", "Действительно выйти?", "Deseja mesmo sair?"}},
    {"Player",
     {"Player", "姓名", "姓名", "플레이어", "プレイヤー", "Jugador", "Joueur", "Spieler", "Spiller", "Giocatore",
      "Игрок", "Jogador"}},
    {"Name", {"Name", "姓名", "姓名", "이름", "名前", "Nombre", "Nom", "Name", "Navn", "Nome", "Имя", "Nome"}},
    {"Gender",
     {"Gender", "性別", "性別", "성별", "性別", "Sexo", "Sexe", "Geschlecht", "Kjønn", "Sesso", "Пол", "Sexo"}},
    {"Age", {"Age", "年齡", "年龄", "나이", "年齢", "Edad", "Âge", "Alter", "Alder", "Età", "Возраст", "Idade"}},
    {"Total Score",
     {"Score", "總積分", "总积分", "총점", "合計点数", "Puntos", "Score", "Punkte", "Poeng", "Punti", "Очки",
      "Pontos"}},
    {"Level",
     {"Level", "級別", "级别", "레벨", "レベル", "Nivel", "Niveau", "Stufe", "Nivå", "Livello", "Уровень", "Nível"}},
    {"Country", {"Country", "國家", "国家", "국가", "国", "País", "Pays", "Land", "Land", "Paese", "Страна", "País"}},
    {"City", {"City", "城市", "城市", "도시", "都市", "Ciudad", "Ville", "Stadt", "By", "Città", "Город", "Cidade"}},
    {"RECORDING",
     {"Stop recording", "停止錄製", "停止录制", "녹음 중지", "録音停止", "Detener grabación",
      "Arrêter l'enregistrement", "Aufnahme stoppen", "Stopp opptak", "Interrompi registrazione", "Остановить запись",
      "Parar gravação"}},
    {"Playing",
     {"Pause playback", "暫停", "暂停", "일시 정지", "一時停止", "Pausar reproducción", "Mettre en pause",
      "Wiedergabe pausieren", "Pause avspilling", "Metti in pausa", "Пауза", "Pausar reprodução"}},
    {"Player Ranking",
     {"Gobal Player Ranking", "全球玩家排名", "全球玩家排名", "전체 플레이어 순위", "世界ランキング",
      "Clasificación mundial", "Classement mondial des joueurs", "Weltrangliste der Spieler", "Global spillerrangering",
      "Classifica mondiale", "Мировой рейтинг игроков", "Classificação mundial"}},
    {"Tap screen to finish text input.",
     {"Tap screen to finish text input.", "輕觸屏幕來完成文字輸入", "轻触屏幕来完成文字输入",
      "화면을 눌러 입력을 마치세요.", "画面をタップして入力を終了", "Toca la pantalla para terminar de escribir.",
      "Touche l'écran pour terminer la saisie.", "Tippe auf den Bildschirm, um die Eingabe zu beenden.",
      "Trykk på skjermen for å avslutte skrivingen.", "Tocca lo schermo per finire di scrivere.",
      "Коснись экрана, чтобы закончить ввод.", "Toque na tela para terminar de digitar."}},
    // The same, where a keyboard and a mouse end the typing.
    {"Press Enter or click to finish text input.",
     {"Press Enter or click the screen to finish.", "按 Enter 來完成文字輸入", "按 Enter 来完成文字输入",
      "Enter를 누르거나 화면을 클릭하면 입력이 끝나요", "Enter か画面のクリックで入力を終えます",
      "Pulsa Intro o haz clic en la pantalla para terminar.", "Appuie sur Entrée ou clique sur l'écran pour finir.",
      "Enter drücken oder klicken, um fertig zu sein.", "Trykk Enter eller klikk på skjermen for å bli ferdig.",
      "Premi Invio o fai clic sullo schermo per finire.", "Нажми Enter или щёлкни по экрану, чтобы закончить.",
      "Pressione Enter ou clique na tela para terminar."}},
    {"Retry",
     {"Retry", "再玩一次", "再玩一次", "다시 하기", "リトライ", "Reintentar", "Rejouer", "Nochmal", "Prøv igjen",
      "Riprova", "Ещё раз", "Tentar de novo"}},
    {"Next",
     {"Next", "恭喜！下一關", "恭喜！下一关", "다음", "次へ", "Siguiente", "Suivant", "Weiter", "Neste", "Avanti",
      "Далее", "Próximo"}},
    {"Not saved",
     {"Could not be saved !", "無法儲存！", "无法保存！", "저장하지 못했습니다!", "保存できませんでした！",
      "¡No se pudo guardar!", "Impossible d'enregistrer !", "Speichern fehlgeschlagen!", "Kunne ikke lagres!",
      "Impossibile salvare!", "Не удалось сохранить!", "Não foi possível salvar!"}},
    // The profile's answer when it has stored what was typed, and the message box's one button.
    {"Saved !",
     {"Saved !", "已儲存！", "已保存！", "저장했습니다!", "保存しました！", "¡Guardado!", "Enregistré !",
      "Gespeichert!", "Lagret!", "Salvato!", "Сохранено!", "Salvo!"}},
    {"Okay", {"Okay", "好", "好", "확인", "OK", "Aceptar", "OK", "OK", "OK", "OK", "ОК", "OK"}},
    {"Your Global Ranking",
     {"Your Global Ranking:", "你的全球排名:", "你的全球排名:", "나의 세계 순위:", "あなたの世界ランキング:",
      "Tu puesto mundial:", "Votre classement mondial :", "Dein Weltranglistenplatz:", "Din plassering i verden:",
      "La tua posizione mondiale:", "Ваше место в мире:", "Sua posição mundial:"}},
    // The card's switch between the hands a sign is shown made with.
    {"Right hand",
     {"Right hand", "右手", "右手", "오른손", "右手", "Mano derecha", "Main droite", "Rechte Hand", "Høyre hånd",
      "Mano destra", "Правая рука", "Mão direita"}},
    {"Left hand",
     {"Left hand", "左手", "左手", "왼손", "左手", "Mano izquierda", "Main gauche", "Linke Hand", "Venstre hånd",
      "Mano sinistra", "Левая рука", "Mão esquerda"}},
    {"no_server",
     {"Can't reach the ranking server", "無法連線到排行榜伺服器", "无法连接到排行榜服务器",
      "순위 서버에 연결할 수 없습니다", "ランキングサーバーに接続できません",
      "No hay conexión con el servidor del ranking", "Serveur du classement injoignable",
      "Ranglisten-Server nicht erreichbar", "Får ikke kontakt med rangeringsserveren",
      "Server della classifica non raggiungibile", "Сервер рейтинга недоступен", "Servidor do ranking inacessível"}},
    // Under "no_server": the list shown is the last one received, on {date} (YYYY-MM-DD).
    {"kept_list",
     {"The last list, from {date}", "{date} 的排名", "{date} 的排名", "{date}에 받은 마지막 순위",
      "{date} に受け取った順位", "La última lista, del {date}", "La dernière liste, du {date}",
      "Die letzte Liste vom {date}", "Den siste listen, fra {date}", "L'ultima lista, del {date}",
      "Последний список от {date}", "A última lista, de {date}"}},
    // The profile's camera button on a desktop without a camera.
    {"This device does not have a camera.",
     {"This device does not have a camera.", "此裝置沒有相機。", "此设备没有相机。", "이 기기에는 카메라가 없습니다.",
      "このデバイスにはカメラがありません。", "Este dispositivo no tiene cámara.", "Cet appareil n'a pas de caméra.",
      "Dieses Gerät hat keine Kamera.", "Denne enheten har ikke kamera.", "Questo dispositivo non ha una fotocamera.",
      "На этом устройстве нет камеры.", "Este dispositivo não tem câmera."}},
    // The progress screen and review.
    {"my_progress",
     {"My progress", "我的進度", "我的进度", "내 진도", "学習の記録", "Mi progreso", "Mes progrès", "Mein Fortschritt",
      "Min framgang", "I miei progressi", "Мои успехи", "Meu progresso"}},
    {"review",
     {"Review", "複習", "复习", "복습", "復習", "Repasar", "Réviser", "Wiederholen", "Repeter", "Ripassa", "Повторить",
      "Revisar"}},
    {"new", {"New", "新", "新", "처음", "はじめて", "Nuevo", "Nouveau", "Neu", "Ny", "Nuovo", "Новое", "Novo"}},
    {"weak",
     {"Weak", "要加油", "要加油", "부족", "にがて", "Débil", "Fragile", "Schwach", "Svak", "Debole", "Слабо", "Fraco"}},
    {"learning",
     {"Learning", "學習中", "学习中", "배우는 중", "練習中", "Aprendiendo", "En cours", "Am Lernen", "Lærer",
      "In corso", "Учу", "Aprendendo"}},
    {"known",
     {"Known", "學會了", "学会了", "알아요", "おぼえた", "Aprendido", "Acquis", "Gekonnt", "Kan", "Imparato", "Знаю",
      "Aprendido"}},
    // The card's line under a sign that is one handshape with another in ASL.
    {"same_as_2",
     {"Same handshape as 2", "和 2 手形相同", "和 2 手形相同", "2와 같은 손 모양", "2と同じ手の形",
      "Misma forma de mano que el 2", "Même forme de main que le 2", "Gleiche Handform wie die 2",
      "Samme håndform som 2", "Stessa forma della mano del 2", "Та же форма руки, что и 2",
      "Mesma forma de mão que o 2"}},
    {"same_as_v",
     {"Same handshape as V", "和 V 手形相同", "和 V 手形相同", "V와 같은 손 모양", "Vと同じ手の形",
      "Misma forma de mano que la V", "Même forme de main que le V", "Gleiche Handform wie das V",
      "Samme håndform som V", "Stessa forma della mano della V", "Та же форма руки, что и V",
      "Mesma forma de mão que o V"}},
    {"same_as_6",
     {"Same handshape as 6", "和 6 手形相同", "和 6 手形相同", "6과 같은 손 모양", "6と同じ手の形",
      "Misma forma de mano que el 6", "Même forme de main que le 6", "Gleiche Handform wie die 6",
      "Samme håndform som 6", "Stessa forma della mano del 6", "Та же форма руки, что и 6",
      "Mesma forma de mão que o 6"}},
    {"same_as_w",
     {"Same handshape as W", "和 W 手形相同", "和 W 手形相同", "W와 같은 손 모양", "Wと同じ手の形",
      "Misma forma de mano que la W", "Même forme de main que le W", "Gleiche Handform wie das W",
      "Samme håndform som W", "Stessa forma della mano della W", "Та же форма руки, что и W",
      "Mesma forma de mão que o W"}},
    {"same_as_9",
     {"Same handshape as 9", "和 9 手形相同", "和 9 手形相同", "9와 같은 손 모양", "9と同じ手の形",
      "Misma forma de mano que el 9", "Même forme de main que le 9", "Gleiche Handform wie die 9",
      "Samme håndform som 9", "Stessa forma della mano del 9", "Та же форма руки, что и 9",
      "Mesma forma de mão que o 9"}},
    {"same_as_f",
     {"Same handshape as F", "和 F 手形相同", "和 F 手形相同", "F와 같은 손 모양", "Fと同じ手の形",
      "Misma forma de mano que la F", "Même forme de main que le F", "Gleiche Handform wie das F",
      "Samme håndform som F", "Stessa forma della mano della F", "Та же форма руки, что и F",
      "Mesma forma de mão que o F"}},
    {"mixed_up",
     {"Often mixed up", "常常搞混", "常常搞混", "자주 헷갈림", "よくまちがえる", "Se confunden a menudo",
      "Souvent confondus", "Oft verwechselt", "Ofte forvekslet", "Spesso confusi", "Часто путаю",
      "Confundidos com frequência"}},
    {"no_mixups",
     {"No mix-ups yet", "還沒有搞混過", "还没有搞混过", "아직 헷갈린 적 없어요", "まだまちがえていません",
      "Aún no hay confusiones", "Aucune confusion pour l'instant", "Noch nichts verwechselt",
      "Ingen forvekslinger ennå", "Ancora nessuna confusione", "Пока без путаницы", "Nenhuma confusão ainda"}},
    {"right_per_day",
     {"Right answers per day", "每天答對的題數", "每天答对的题数", "하루 정답 수", "1日の正解数", "Aciertos por día",
      "Bonnes réponses par jour", "Richtige Antworten pro Tag", "Riktige svar per dag", "Risposte giuste al giorno",
      "Верных ответов в день", "Acertos por dia"}},
    {"nothing_due",
     {"Nothing to review now", "現在沒有要複習的", "现在没有要复习的", "지금은 복습할 것이 없어요",
      "いま復習するものはありません", "Nada que repasar ahora", "Rien à réviser pour l'instant",
      "Gerade nichts zu wiederholen", "Ingenting å repetere nå", "Niente da ripassare ora", "Сейчас нечего повторять",
      "Nada para revisar agora"}},
    {"review_done",
     {"All reviewed, well done!", "全部複習完了，真棒！", "全部复习完了，真棒！", "모두 복습했어요, 잘했어요!",
      "ぜんぶ復習できたね！", "¡Todo repasado, muy bien!", "Tout est révisé, bravo !", "Alles wiederholt, super!",
      "Alt repetert, bra jobbet!", "Tutto ripassato, bravo!", "Всё повторено, молодец!", "Tudo revisado, muito bem!"}},
    // What practice asks: the letters, the numbers or both.
    {"Letters",
     {"Letters", "字母", "字母", "글자", "文字", "Letras", "Lettres", "Buchstaben", "Bokstaver", "Lettere", "Буквы",
      "Letras"}},
    {"Numbers",
     {"Numbers", "數字", "数字", "숫자", "数字", "Números", "Chiffres", "Zahlen", "Tall", "Numeri", "Цифры",
      "Números"}},
    {"Both",
     {"Both", "全部", "全部", "모두", "りょうほう", "Ambos", "Les deux", "Beides", "Begge", "Entrambi", "Всё",
      "Ambos"}},
};

// Regroups the rows by key and then by language code, so that a lookup can try one code after
// another without knowing the column order. Should a key stand in two rows, the later one
// overwrites the earlier language by language.
TextTable build() {
    TextTable t;
    for (const TextRow& r : kRows) {
        auto& byLang = t[r.key];
        // A null text gets no entry, as no std::string may be made from a null pointer. The lookup
        // then finds nothing for that code and goes on to the next fallback.
        for (size_t i = 0; i < kLanguageCount; ++i)
            if (r.text[i]) byLang[kLanguageCodes[i]] = r.text[i];
    }
    return t;
}

}  // namespace

const TextTable& translationTable() {
    // Built on the first call and kept until the program ends, so references to the table stay
    // valid. The language guarantees that this happens once, even when two threads make the first
    // call together.
    static const TextTable table = build();
    return table;
}

namespace {

// Chinese named without its script ("zh-TW", "zh_CN", "zh") is written in the script of its
// region, as the locale rule reads it: Taiwan, Hong Kong and Macau Traditional, the rest
// Simplified. Empty when the code is no Chinese, or already names its script.
std::string chineseScript(const std::string& lang) {
    // The code is cut at "-" and "_" alike and compared in lower case, so "zh-TW", "zh_tw" and
    // "ZH-tw" all give the parts "zh" and "tw".
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        size_t cut = lang.find_first_of("-_", start);
        // For the last part `cut` is npos, and the length `cut - start` still reaches past the end
        // of the string, where substr stops by itself.
        std::string part = lang.substr(start, cut - start);
        parts.push_back(eng::asciiLower(part));
        // Leaving only after the push means there is always at least one part, so parts[0] below
        // is valid even for an empty code.
        if (cut == std::string::npos) break;
        start = cut + 1;
    }
    // Only the first part decides whether the code is Chinese; a "tw" or "hk" behind another
    // language is ignored.
    if (parts[0] != "zh") return "";
    // The script has to be looked for before the region: "zh-Hans-HK" asks for Simplified, and
    // reading its "hk" first would turn it into Traditional. The empty answer adds nothing to the
    // list, where cutting off the region already yields "zh-Hans".
    for (const std::string& p : parts)
        if (p == "hant" || p == "hans") return "";
    // All parts are searched, as the region need not be the second one. "zh-SG" and plain "zh"
    // match none of the three and end as "zh-Hans".
    for (const std::string& p : parts)
        if (p == "tw" || p == "hk" || p == "mo") return "zh-Hant";
    return "zh-Hans";
}

}  // namespace

// Lists the codes to try, the most exact first and "en" always last, so the list is never empty.
// "pt-BR" gives "pt-BR", "pt", "en"; "zh-TW" gives "zh-TW", "zh-Hant", "zh", "en"; an empty code
// gives "en" alone. Both translations() and languageColumn() walk this list, which keeps the text
// shown and the column chosen in step. The codes go in as they were written, without a change of
// case.
std::vector<std::string> languageFallbacks(const std::string& lang) {
    std::vector<std::string> out;
    std::string code = lang;
    while (!code.empty()) {
        out.push_back(code);
        // Cutting at the last separator drops one part at a time from the right: "de-AT-1996" is
        // tried as "de-AT-1996", "de-AT" and "de". erase(cut) takes the separator away too, so no
        // code is left with a trailing dash.
        size_t cut = code.find_last_of("-_");
        if (cut == std::string::npos) break;
        code.erase(cut);
    }
    // The script goes in just before the last code, the bare "zh": after the more exact codes, and
    // ahead of "en", which is not in the list yet. Plain "zh" becomes "zh-Hans", "zh". `end() - 1`
    // needs a non-empty list, and a script is returned only when the code starts with "zh", so at
    // least one code has been pushed by then.
    if (std::string script = chineseScript(lang); !script.empty()) out.insert(out.end() - 1, script);
    // "en" and "en-US" already end in "en" and don't get it twice.
    if (out.empty() || out.back() != "en") out.push_back("en");
    return out;
}

// Finds the key's row, then returns the first text that is there and not empty among the fallbacks
// of `lang`. For "review", "de-AT" has no entry of its own and "de" gives "Wiederholen"; "sv" has
// none either and ends at the English "Review".
std::string translations(const std::string& key, const std::string& lang) {
    const TextTable& t = translationTable();
    auto row = t.find(key);
    if (row == t.end()) return key;  // a key outside the table: show the key rather than nothing
    for (const std::string& code : languageFallbacks(lang)) {
        auto it = row->second.find(code);
        // An empty text counts as missing, so a blank entry falls through to the next code instead
        // of showing a blank label.
        if (it != row->second.end() && !it->second.empty()) return it->second;
    }
    // Reached when not even the English text is filled in; the key is shown, as for an unknown
    // one.
    return key;
}

// Gives the index into kLanguageCodes for tables laid out in the same column order. The outer loop
// has to be the one over the fallbacks: the most exact code wins, wherever it stands in the
// columns. "zh-HK" has no column, its next code "zh-Hant" does, and the result is 1; "pt-BR" gives
// 11 through "pt".
size_t languageColumn(const std::string& lang) {
    for (const std::string& code : languageFallbacks(lang))
        for (size_t i = 0; i < kLanguageCount; ++i)
            if (code == kLanguageCodes[i]) return i;
    // The fallbacks end in "en", which is column 0, so the loop has returned by now; the same
    // value here keeps the result a valid index on every path.
    return 0;
}

}  // namespace quindle
