<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>AirHPhone</name>
    <message>
        <source>The AIR-EDGE PHONE wasn&apos;t connected.</source>
        <translation>AIR-EDGE PHONEが接続されていません。</translation>
    </message>
    <message>
        <source>Couldn&apos;t open a port for the AIR-EDGE PHONE.</source>
        <translation>AIR-EDGE PHONEのポートを開けませんでした。</translation>
    </message>
    <message>
        <source>Couldn&apos;t set the serial port options.</source>
        <translation>シリアルポートの設定ができませんでした。</translation>
    </message>
    <message>
        <source>Couldn&apos;t write the serial port.</source>
        <translation>シリアルポートに書き込めませんでした。</translation>
    </message>
    <message>
        <source>Couldn&apos;t read the serial port.</source>
        <translation>シリアルポートから読み込めませんでした。</translation>
    </message>
    <message>
        <source>An illiegal length data was received.</source>
        <translation>不正な長さのデータを受信しました。</translation>
    </message>
    <message>
        <source>The AIR-EDGE PHONE wasn&apos;t the top screen.</source>
        <translation>AIR-EDGE PHONEが待受画面になっていません。</translation>
    </message>
    <message>
        <source>An illiegal format data was received.</source>
        <translation>不正な形式のデータを受信しました。</translation>
    </message>
    <message>
        <source>The specified file was not found.</source>
        <translation>指定されたファイルが見つかりませんでした。</translation>
    </message>
    <message>
        <source>Couldn&apos;t create a file.</source>
        <translation>ファイルを作成できませんでした。</translation>
    </message>
    <message>
        <source>Couldn&apos;t write a file.</source>
        <translation>ファイルに書き込めませんでした。</translation>
    </message>
    <message>
        <source>Couldn&apos;t read a file.</source>
        <translation>ファイルを読み込めませんでした。</translation>
    </message>
    <message>
        <source>A character that cannot be used at the AIR-EDGE PHONE is included in the file name.</source>
        <translation>ファイル名にAIR-EDGE PHONEで使用できない文字が含まれています。</translation>
    </message>
    <message>
        <source>The file name is too long.</source>
        <translation>ファイル名が長すぎます。</translation>
    </message>
    <message>
        <source>Too many bookmarks exist. Up to 100 bookmarks can be registered.</source>
        <translation>ブックマークが多すぎます。登録できるブックマークは100件までです。</translation>
    </message>
    <message>
        <source>The AIR-EDGE PHONE didn&apos;t return the success code.</source>
        <translation>AIR-EDGE PHONEが成功コードを返しませんでした。</translation>
    </message>
    <message>
        <source>An URL cannot have more than 256 characters.</source>
        <translation>URLは256バイトを超えることはできません。</translation>
    </message>
    <message>
        <source>Updating the file list...</source>
        <translation>ファイル一覧を更新しています...</translation>
    </message>
    <message>
        <source>A bookmark number must be between 0 and 99.</source>
        <translation>ブックマークの番号は0から99まででなければなりません。</translation>
    </message>
    <message>
        <source>A bookmark&apos;s name and URL are too long for the AIR-EDGE PHONE.</source>
        <translation>ブックマークの名前とURLがAIR-EDGE PHONEには長すぎます。</translation>
    </message>
    <message>
        <source>The file is not a bookmark list.</source>
        <translation>このファイルはブックマークの一覧ではありません。</translation>
    </message>
    <message>
        <source>The copy was stopped; the file on the AIR-EDGE PHONE is incomplete.</source>
        <translation>コピーを中止しました。AIR-EDGE PHONEのファイルは不完全です。</translation>
    </message>
    <message>
        <source>The AIR-EDGE PHONE doesn&apos;t hold the file whole after the copy.</source>
        <translation>コピーの後、AIR-EDGE PHONEにファイルが完全には保存されていません。</translation>
    </message>
    <message>
        <source>A character that cannot be used at the AIR-EDGE PHONE is included in the name.</source>
        <translation>名前にAIR-EDGE PHONEで使用できない文字が含まれています。</translation>
    </message>
    <message>
        <source>A character that cannot be used at the AIR-EDGE PHONE is included in the URL.</source>
        <translation>URLにAIR-EDGE PHONEで使用できない文字が含まれています。</translation>
    </message>
    <message>
        <source>A bookmark folder must be between 0 and 19.</source>
        <translation>ブックマークのフォルダは0から19までです。</translation>
    </message>
    <message>
        <source>The AIR-EDGE PHONE opens web pages only: the URL must begin with http:// or https://.</source>
        <translation>AIR-EDGE PHONEが開けるのはWebページだけです。URLはhttp://かhttps://で始まらなければなりません。</translation>
    </message>
    <message>
        <source>Another bookmark in the same folder has this number.</source>
        <translation>同じフォルダの別のブックマークがこの番号を使っています。</translation>
    </message>
</context>
<context>
    <name>Alerts</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>An unexpected error occurred.</source>
        <translation>予期しないエラーが発生しました。</translation>
    </message>
    <message>
        <source>Couldn&apos;t use this application because the %@ didn&apos;t exist.</source>
        <translation>%@ がインストールされていないため、このアプリケーションを使用できません。</translation>
    </message>
    <message>
        <source>You need to install the %@ or later. The application will be quited.</source>
        <translation>%@ 以降をインストールする必要があります。アプリケーションを終了します。</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>終了</translation>
    </message>
    <message>
        <source>The file that has same name exists in the AIR-EDGE PHONE. Are you sure you want to replace ?</source>
        <translation>同じ名前のファイルがAIR-EDGE PHONEにあります。置き換えてもよろしいですか？</translation>
    </message>
    <message>
        <source>If you select to replace then the file in the AIR-EDGE PHONE will be replaced.</source>
        <translation>置き換えを選ぶと、AIR-EDGE PHONEのファイルは置き換えられます。</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>置き換える</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Are you sure you want to replace the bookmarks in the AIR-EDGE PHONE?</source>
        <translation>AIR-EDGE PHONEのブックマークを置き換えてもよろしいですか？</translation>
    </message>
    <message>
        <source>All the bookmarks in the AIR-EDGE PHONE will be replaced with the bookmarks of this window (%1 in all).</source>
        <translation>AIR-EDGE PHONEのブックマークはすべて、このウインドウのブックマーク（全%1件）に置き換えられます。</translation>
    </message>
    <message>
        <source>Do you want to discard the changes to the bookmarks?</source>
        <translation>ブックマークの変更を破棄しますか？</translation>
    </message>
    <message>
        <source>The changes haven&apos;t been written to the AIR-EDGE PHONE. If you discard them, they will be lost.</source>
        <translation>変更はまだAIR-EDGE PHONEに書き込まれていません。破棄すると失われます。</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>破棄</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>ほか%1件</translation>
    </message>
    <message>
        <source>Write the bookmarks without those outside the folders 0 to 19?</source>
        <translation>フォルダ0〜19の外にあるブックマークを除いて書き込みますか？</translation>
    </message>
    <message>
        <source>The AIR-EDGE PHONE takes bookmarks into its folders 0 to 19 only. Writing replaces all its bookmarks with the %1 of this window in those folders, so these %2 would be erased from it:</source>
        <translation>AIR-EDGE PHONEに書き込めるのはフォルダ0〜19のブックマークだけです。書き込むとAIR-EDGE PHONEのブックマークはすべて、このウインドウのそれらのフォルダにある%1件に置き換えられるため、次の%2件はAIR-EDGE PHONEから消えます:</translation>
    </message>
    <message>
        <source>To keep them, cancel and move them into one of the folders 0 to 19.</source>
        <translation>残すには、キャンセルしてフォルダ0〜19のいずれかに移動してください。</translation>
    </message>
    <message>
        <source>Write Without Them</source>
        <translation>除いて書き込む</translation>
    </message>
    <message>
        <source>The writing had begun: the AIR-EDGE PHONE may now hold only some of the bookmarks, or none. Read its list again to see what it holds.</source>
        <translation>書き込みは始まっていました。AIR-EDGE PHONEには今、ブックマークの一部しかないか、1件もない可能性があります。何があるかは、一覧を読み直して確かめてください。</translation>
    </message>
    <message>
        <source>Nothing was written: the AIR-EDGE PHONE still holds the bookmarks it had before.</source>
        <translation>何も書き込まれていません。AIR-EDGE PHONEには以前のブックマークがそのまま残っています。</translation>
    </message>
    <message>
        <source>Read Again</source>
        <translation>読み直す</translation>
    </message>
    <message>
        <source>A copy into the AIR-EDGE PHONE is under way. Do you want to stop it and quit?</source>
        <translation>AIR-EDGE PHONEへのコピーの途中です。中止して終了しますか？</translation>
    </message>
    <message>
        <source>Stop and Quit</source>
        <translation>中止して終了</translation>
    </message>
    <message>
        <source>Keep Copying</source>
        <translation>コピーを続ける</translation>
    </message>
    <message>
        <source>If you stop now, “%1” is left incomplete in the AIR-EDGE PHONE: the rest of it is sent as zero bytes, so that the handset is ready for use again. The files not begun yet are not copied.</source>
        <translation>今中止すると、AIR-EDGE PHONEの「%1」は不完全なまま残ります（残りの部分はゼロのバイトとして送られ、AIR-EDGE PHONEはまた使える状態になります）。まだ始まっていないファイルはコピーされません。</translation>
    </message>
    <message>
        <source>Replace this list, with its changes, by the bookmarks of “%1”?</source>
        <translation>変更を含むこの一覧を「%1」のブックマークで置き換えますか？</translation>
    </message>
    <message>
        <source>The changes haven&apos;t been written to the AIR-EDGE PHONE. The import takes their place; Undo brings them back.</source>
        <translation>変更はまだAIR-EDGE PHONEに書き込まれていません。インポートで置き換わりますが、取り消すと元に戻ります。</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>インポート</translation>
    </message>
    <message>
        <source>“%1”</source>
        <translation>「%1」</translation>
    </message>
    <message>
        <source>The AIR-EDGE PHONE holds other files under names that the backup has. Do you want to replace them with the backup&apos;s copies?</source>
        <translation>AIR-EDGE PHONEには、バックアップにある名前で別のファイルが保存されています。バックアップのコピーで置き換えますか？</translation>
    </message>
    <message>
        <source>Held otherwise: %1. If you don&apos;t replace them, they stay as they are, and the other files are restored.</source>
        <translation>内容が異なるファイル: %1。置き換えない場合、これらはそのまま残り、ほかのファイルは復元されます。</translation>
    </message>
    <message>
        <source>Don&apos;t Replace</source>
        <translation>置き換えない</translation>
    </message>
    <message>
        <source>Do you want to replace the bookmarks in the AIR-EDGE PHONE with the backup&apos;s?</source>
        <translation>AIR-EDGE PHONEのブックマークをバックアップのもので置き換えますか？</translation>
    </message>
    <message>
        <source>All the bookmarks in the AIR-EDGE PHONE will be replaced with those of the backup (%1 in all).</source>
        <translation>AIR-EDGE PHONEのブックマークはすべて、バックアップのブックマーク (全 %1 件) で置き換えられます。</translation>
    </message>
    <message>
        <source>Replace Bookmarks</source>
        <translation>ブックマークを置き換える</translation>
    </message>
    <message>
        <source>Leave Them</source>
        <translation>そのままにする</translation>
    </message>
</context>
<context>
    <name>AppOptions</name>
    <message>
        <source>Files stored in the AIR-EDGE PHONE.</source>
        <translation>AIR-EDGE PHONEに保存されているファイル。</translation>
    </message>
    <message>
        <source>The serial device of the handset (default %1).</source>
        <translation>端末のシリアルデバイス (省略時 %1)。</translation>
    </message>
    <message>
        <source>path</source>
        <translation>パス</translation>
    </message>
    <message>
        <source>The handset&apos;s driver bundle whose version is checked at launch (default %1).</source>
        <translation>起動時にバージョンを確認する端末のドライババンドル (省略時 %1)。</translation>
    </message>
    <message>
        <source>Unexpected argument: %1</source>
        <translation>不明な引数です: %1</translation>
    </message>
    <message>
        <source>Copy dragged files into a private folder before the drop instead of handing file managers a folder that reads them from the handset as they copy.</source>
        <translation>ドラッグしたファイルを、ファイルマネージャーがコピーしながら端末から読むフォルダで渡すのではなく、ドロップの前に専用のフォルダへコピーします。</translation>
    </message>
    <message>
        <source>Once the list is read, back the handset up, as File &gt; Back Up Handset... does.</source>
        <translation>ファイルの一覧を読み込んだあと、「ファイル」&gt;「端末をバックアップ...」と同じように端末をバックアップします。</translation>
    </message>
</context>
<context>
    <name>BackupController</name>
    <message>
        <source>Backing up the AIR-EDGE PHONE...</source>
        <translation>AIR-EDGE PHONEをバックアップしています...</translation>
    </message>
    <message>
        <source>Back Up Handset</source>
        <translation>端末をバックアップ</translation>
    </message>
    <message>
        <source>Back Up</source>
        <translation>バックアップ</translation>
    </message>
    <message>
        <source>Restore From Backup</source>
        <translation>バックアップから復元</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>復元</translation>
    </message>
    <message>
        <source>Reading the list and the bookmarks of the AIR-EDGE PHONE...</source>
        <translation>AIR-EDGE PHONEの一覧とブックマークを読み込んでいます...</translation>
    </message>
    <message>
        <source>The backup was stopped.</source>
        <translation>バックアップを中止しました。</translation>
    </message>
    <message>
        <source>The AIR-EDGE PHONE is backed up.</source>
        <translation>AIR-EDGE PHONEをバックアップしました。</translation>
    </message>
    <message>
        <source>The backup&apos;s bookmarks can&apos;t be written to the AIR-EDGE PHONE; they were left out.</source>
        <translation>バックアップのブックマークはAIR-EDGE PHONEに書き込めないため、復元しませんでした。</translation>
    </message>
    <message>
        <source>Restoring into the AIR-EDGE PHONE...</source>
        <translation>AIR-EDGE PHONEへ復元しています...</translation>
    </message>
    <message>
        <source>Incomplete in the AIR-EDGE PHONE: “%1”</source>
        <translation>AIR-EDGE PHONEで不完全なファイル: 「%1」</translation>
    </message>
    <message>
        <source>The restore was stopped.</source>
        <translation>復元を中止しました。</translation>
    </message>
    <message>
        <source>%1 of %2 files were restored; the others were not sent.</source>
        <translation>%2 個中 %1 個のファイルを復元しました。残りは送信していません。</translation>
    </message>
    <message>
        <source>The files were sent, but the AIR-EDGE PHONE&apos;s list could not be read to confirm them.</source>
        <translation>ファイルは送信しましたが、確認のための AIR-EDGE PHONE の一覧を読めませんでした。</translation>
    </message>
    <message>
        <source>Missing from its list, or listed with another size: %1</source>
        <translation>一覧にないか、大きさが異なるファイル: %1</translation>
    </message>
    <message>
        <source>The bookmarks in the AIR-EDGE PHONE are now the backup&apos;s %1.</source>
        <translation>AIR-EDGE PHONEのブックマークはバックアップの %1 件になりました。</translation>
    </message>
    <message>
        <source>%1 files that were gone from the AIR-EDGE PHONE at the backup were left out.</source>
        <translation>バックアップの時点でAIR-EDGE PHONEから削除されていた %1 個のファイルは復元しませんでした。</translation>
    </message>
    <message>
        <source>restored: %1</source>
        <translation>復元: %1</translation>
    </message>
    <message>
        <source>Nothing was sent to the AIR-EDGE PHONE.</source>
        <translation>AIR-EDGE PHONEには何も送信しませんでした。</translation>
    </message>
    <message>
        <source>The backup is restored.</source>
        <translation>バックアップを復元しました。</translation>
    </message>
    <message>
        <source>Couldn&apos;t back up the AIR-EDGE PHONE.</source>
        <translation>AIR-EDGE PHONEをバックアップできませんでした。</translation>
    </message>
    <message>
        <source>Couldn&apos;t restore the backup into the AIR-EDGE PHONE.</source>
        <translation>バックアップをAIR-EDGE PHONEに復元できませんでした。</translation>
    </message>
    <message>
        <source>1 file that was gone from the AIR-EDGE PHONE at the backup was left out.</source>
        <translation>バックアップの時点でAIR-EDGE PHONEから削除されていた 1 個のファイルは復元しませんでした。</translation>
    </message>
</context>
<context>
    <name>BookmarkDialog</name>
    <message>
        <source>Name:</source>
        <translation>名前:</translation>
    </message>
    <message>
        <source>URL:</source>
        <translation>URL:</translation>
    </message>
    <message>
        <source>Folder:</source>
        <translation>フォルダ:</translation>
    </message>
    <message>
        <source>Number:</source>
        <translation>番号:</translation>
    </message>
    <message>
        <source>“%1” in this folder has this number.</source>
        <translation>このフォルダの「%1」がこの番号を使っています。</translation>
    </message>
</context>
<context>
    <name>BookmarkListModel</name>
    <message>
        <source>Folder %1</source>
        <translation>フォルダ %1</translation>
    </message>
    <message>
        <source>Bookmarks: %1</source>
        <translation>ブックマーク: %1件</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名前</translation>
    </message>
    <message>
        <source>URL</source>
        <translation>URL</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>番号</translation>
    </message>
    <message>
        <source>The AIR-EDGE PHONE holds these bookmarks outside its folders 0 to 19. Writing can&apos;t keep them there: move them into one of the folders 0 to 19 to keep them.</source>
        <translation>AIR-EDGE PHONEはこれらのブックマークをフォルダ0〜19の外に持っています。書き込むとそこには残せません。残すには、フォルダ0〜19のいずれかに移動してください。</translation>
    </message>
</context>
<context>
    <name>BookmarksWindow</name>
    <message>
        <source>Couldn&apos;t get the bookmarks from the AIR-EDGE PHONE.</source>
        <translation>AIR-EDGE PHONEからブックマークを取得できませんでした。</translation>
    </message>
    <message>
        <source>Couldn&apos;t put the bookmarks into the AIR-EDGE PHONE.</source>
        <translation>AIR-EDGE PHONEにブックマークを書き込めませんでした。</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>ほか%1件</translation>
    </message>
    <message>
        <source>Bookmarks</source>
        <translation>ブックマーク</translation>
    </message>
    <message>
        <source>Edit Bookmark</source>
        <translation>ブックマークを編集</translation>
    </message>
    <message>
        <source>&amp;Read from Handset</source>
        <translation>AIR-EDGE PHONEから読み込む(&amp;R)</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>読み込む</translation>
    </message>
    <message>
        <source>Read the bookmarks from the AIR-EDGE PHONE again</source>
        <translation>AIR-EDGE PHONEからブックマークを読み直します</translation>
    </message>
    <message>
        <source>&amp;Write to Handset...</source>
        <translation>AIR-EDGE PHONEに書き込む(&amp;W)...</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>書き込む</translation>
    </message>
    <message>
        <source>Replace the bookmarks in the AIR-EDGE PHONE with this list</source>
        <translation>AIR-EDGE PHONEのブックマークをこの一覧で置き換えます</translation>
    </message>
    <message>
        <source>&amp;Import...</source>
        <translation>インポート(&amp;I)...</translation>
    </message>
    <message>
        <source>Replace this list with the bookmarks of a file (a browser&apos;s export, JSON or a property list)</source>
        <translation>この一覧を、ファイル（ブラウザからエクスポートしたもの、JSON、プロパティリスト）のブックマークで置き換えます</translation>
    </message>
    <message>
        <source>&amp;Export...</source>
        <translation>エクスポート(&amp;E)...</translation>
    </message>
    <message>
        <source>Save this list in a file for a browser, as JSON or as a property list</source>
        <translation>この一覧を、ブラウザ用のファイル、JSON、プロパティリストのいずれかで保存します</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>閉じる(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Add Bookmark...</source>
        <translation>ブックマークを追加(&amp;A)...</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>追加</translation>
    </message>
    <message>
        <source>&amp;Edit Bookmark...</source>
        <translation>ブックマークを編集(&amp;E)...</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>編集</translation>
    </message>
    <message>
        <source>Change the name, URL, folder or number of the selected bookmark</source>
        <translation>選んだブックマークの名前、URL、フォルダ、番号を変更します</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>削除(&amp;D)</translation>
    </message>
    <message>
        <source>Delete the selected bookmarks from this list</source>
        <translation>選んだブックマークをこの一覧から削除します</translation>
    </message>
    <message>
        <source>&amp;Move to Folder</source>
        <translation>フォルダへ移動(&amp;M)</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>ファイル(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>編集(&amp;E)</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>ツールバー</translation>
    </message>
    <message>
        <source>%1 of %2 bookmarks</source>
        <translation>ブックマーク %1件（最大%2件）</translation>
    </message>
    <message>
        <source>The AIR-EDGE PHONE keeps at most %1 bookmarks.</source>
        <translation>AIR-EDGE PHONEに登録できるブックマークは%1件までです。</translation>
    </message>
    <message>
        <source>Add a bookmark to the selected folder</source>
        <translation>選んだフォルダにブックマークを追加します</translation>
    </message>
    <message>
        <source>%1 (Folder %2, number %3)</source>
        <translation>%1（フォルダ %2、番号 %3）</translation>
    </message>
    <message>
        <source>This list holds %1.</source>
        <translation>この一覧には%1件あります。</translation>
    </message>
    <message>
        <source>Fix these bookmarks first:</source>
        <translation>先に次のブックマークを直してください:</translation>
    </message>
    <message>
        <source>Add Bookmark</source>
        <translation>ブックマークを追加</translation>
    </message>
    <message>
        <source>Delete Bookmarks</source>
        <translation>ブックマークを削除</translation>
    </message>
    <message>
        <source>Move to %1</source>
        <translation>%1へ移動</translation>
    </message>
    <message>
        <source>Import Bookmarks</source>
        <translation>ブックマークをインポート</translation>
    </message>
    <message>
        <source>Bookmark files (*.html *.htm *.json *.plist)</source>
        <translation>ブックマークファイル (*.html *.htm *.json *.plist)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Couldn&apos;t import the bookmarks from “%1”.</source>
        <translation>「%1」からブックマークをインポートできませんでした。</translation>
    </message>
    <message>
        <source>Left out, as the AIR-EDGE PHONE can&apos;t open them (only http: and https: web pages go in):</source>
        <translation>AIR-EDGE PHONEで開けないため除いたブックマーク（http:とhttps:のWebページだけが入ります）:</translation>
    </message>
    <message>
        <source>(the bookmarks outside every folder)</source>
        <translation>（どのフォルダにも入っていないブックマーク）</translation>
    </message>
    <message>
        <source>The AIR-EDGE PHONE has %1 folders; the bookmarks of these folders went into Folder %2 as well:</source>
        <translation>AIR-EDGE PHONEのフォルダは%1個です。次のフォルダのブックマークもフォルダ %2 に入れました:</translation>
    </message>
    <message>
        <source>Fix these bookmarks before writing them to the AIR-EDGE PHONE:</source>
        <translation>AIR-EDGE PHONEに書き込む前に、次のブックマークを直してください:</translation>
    </message>
    <message>
        <source>Bookmarks imported from “%1”: %2.</source>
        <translation>「%1」からブックマークを%2件インポートしました。</translation>
    </message>
    <message>
        <source>Export Bookmarks</source>
        <translation>ブックマークをエクスポート</translation>
    </message>
    <message>
        <source>Web page, for browsers (*.html)</source>
        <translation>Webページ、ブラウザ用 (*.html)</translation>
    </message>
    <message>
        <source>JSON (*.json)</source>
        <translation>JSON (*.json)</translation>
    </message>
    <message>
        <source>Property list (*.plist)</source>
        <translation>プロパティリスト (*.plist)</translation>
    </message>
    <message>
        <source>Couldn&apos;t export the bookmarks to “%1”.</source>
        <translation>ブックマークを「%1」にエクスポートできませんでした。</translation>
    </message>
    <message>
        <source>Bookmarks exported to “%1”: %2.</source>
        <translation>ブックマーク%2件を「%1」にエクスポートしました。</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>The file name must end in .html, .htm, .json or .plist.</source>
        <translation>ファイル名の末尾は .html、.htm、.json、.plist のいずれかでなければなりません。</translation>
    </message>
    <message>
        <source>After Folder 19: %1 bookmarks outside the handset&apos;s folders. Move them to keep them.</source>
        <translation>フォルダ19の後: フォルダの外にあるブックマーク %1件。残すには移動してください。</translation>
    </message>
    <message>
        <source>The edit was not kept: %1</source>
        <translation>変更は反映されませんでした: %1</translation>
    </message>
    <message>
        <source>Reading from the AIR-EDGE PHONE...</source>
        <translation>AIR-EDGE PHONEから読み込んでいます...</translation>
    </message>
    <message>
        <source>Not read from the AIR-EDGE PHONE</source>
        <translation>AIR-EDGE PHONEからまだ読み込んでいません</translation>
    </message>
</context>
<context>
    <name>CopyOut</name>
    <message>
        <source>The folder got no files because the password was asked for first. Drag the files again.</source>
        <translation>パスワードを先に尋ねたため、フォルダにはファイルが渡されませんでした。もう一度ドラッグしてください。</translation>
    </message>
    <message>
        <source>Copy to Folder</source>
        <translation>フォルダにコピー</translation>
    </message>
    <message>
        <source>Copy stopped: %1 of %2 files copied.</source>
        <translation>コピーを中止しました：%2 個中 %1 個のファイルをコピーしました。</translation>
    </message>
</context>
<context>
    <name>DirectoryController</name>
    <message>
        <source>Couldn&apos;t get the directory from the AIR-EDGE PHONE.</source>
        <translation>AIR-EDGE PHONEからファイル一覧を取得できませんでした。</translation>
    </message>
    <message>
        <source>Couldn&apos;t get the files from the AIR-EDGE PHONE.</source>
        <translation>AIR-EDGE PHONEからファイルを取得できませんでした。</translation>
    </message>
    <message>
        <source>Couldn&apos;t put the files into the AIR-EDGE PHONE.</source>
        <translation>AIR-EDGE PHONEにファイルを転送できませんでした。</translation>
    </message>
    <message>
        <source>Folders can&apos;t be put into the AIR-EDGE PHONE: %1</source>
        <translation>フォルダはAIR-EDGE PHONEに入れられません: %1</translation>
    </message>
    <message>
        <source>The AIR-EDGE PHONE was unplugged.</source>
        <translation>AIR-EDGE PHONE が取り外されました。</translation>
    </message>
    <message>
        <source>The window can&apos;t follow the AIR-EDGE PHONE being plugged in (%1). Use Refresh.</source>
        <translation>AIR-EDGE PHONE の接続を検知できません（%1）。「更新」を使ってください。</translation>
    </message>
    <message>
        <source>Incomplete in the AIR-EDGE PHONE: “%1”</source>
        <translation>AIR-EDGE PHONEで不完全なファイル: 「%1」</translation>
    </message>
    <message>
        <source>“%1” (%2 bytes sent)</source>
        <translation>「%1」（送信 %2 バイト）</translation>
    </message>
    <message>
        <source>Missing from its list, or listed with another size: %1</source>
        <translation>一覧にないか、大きさが異なるファイル: %1</translation>
    </message>
</context>
<context>
    <name>DragOut</name>
    <message>
        <source>Couldn&apos;t make a folder for the files: %1</source>
        <translation>ファイル用のフォルダを作れませんでした: %1</translation>
    </message>
    <message>
        <source>The mouse button was released before the files were ready, so nothing was dropped. Drag again and hold the button until the progress sheet has gone, or use Copy to Folder.</source>
        <translation>ファイルの準備ができる前にマウスのボタンが離されたため、何もドロップされませんでした。もう一度ドラッグして進行状況のシートが消えるまでボタンを押したままにするか、「フォルダにコピー」を使ってください。</translation>
    </message>
</context>
<context>
    <name>FileListModel</name>
    <message>
        <source>Name</source>
        <translation>名前</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>種類</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>日付</translation>
    </message>
    <message>
        <source>Not in the last backup</source>
        <translation>前回のバックアップにありません</translation>
    </message>
</context>
<context>
    <name>HandsetDetection</name>
    <message>
        <source>Could not list the USB devices: %1</source>
        <translation>USBデバイスの一覧を取得できませんでした: %1</translation>
    </message>
    <message>
        <source>No USB device %1:%2 is attached (%3 USB devices seen).</source>
        <translation>USBデバイス %1:%2 は接続されていません (確認したUSBデバイス: %3 台)。</translation>
    </message>
    <message>
        <source>USB device %1:%2 at %3 (bus %4, device %5)</source>
        <translation>USBデバイス %1:%2 (%3、バス %4、デバイス %5)</translation>
    </message>
    <message>
        <source>interface %1 (class %2, driver %3)</source>
        <translation>インターフェース %1 (クラス %2、ドライバ %3)</translation>
    </message>
    <message>
        <source>interface %1 (class %2, no driver bound)</source>
        <translation>インターフェース %1 (クラス %2、ドライバなし)</translation>
    </message>
    <message>
        <source>no tty</source>
        <translation>ttyなし</translation>
    </message>
    <message>
        <source>%1 (device %2)</source>
        <translation>%1 (デバイス %2)</translation>
    </message>
    <message>
        <source>%1 (device %2): %3 leads here</source>
        <translation>%1 (デバイス %2): %3 はここを指しています</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1 is not a character device</source>
        <translation>%1 はキャラクタデバイスではありません</translation>
    </message>
    <message>
        <source>%1 is device %2, not %3: it is not this tty</source>
        <translation>%1 はデバイス %2 で、%3 ではありません: このttyではありません</translation>
    </message>
    <message>
        <source>%1, owner %2, group %3</source>
        <translation>%1、所有者 %2、グループ %3</translation>
    </message>
    <message>
        <source>ACL: %1</source>
        <translation>ACL: %1</translation>
    </message>
    <message>
        <source>you may open it (as root)</source>
        <translation>開くことができます (rootとして)</translation>
    </message>
    <message>
        <source>you may open it (as its owner)</source>
        <translation>開くことができます (所有者として)</translation>
    </message>
    <message>
        <source>you may open it (through the ACL entry for you)</source>
        <translation>開くことができます (あなたのACLエントリによる)</translation>
    </message>
    <message>
        <source>you may open it (through group %1)</source>
        <translation>開くことができます (グループ %1 による)</translation>
    </message>
    <message>
        <source>you may open it (everybody may)</source>
        <translation>開くことができます (誰でも開けます)</translation>
    </message>
    <message>
        <source>you may not open it for reading and writing (as its owner)</source>
        <translation>読み書き用に開くことはできません (所有者として)</translation>
    </message>
    <message>
        <source>you may not open it for reading and writing (the ACL entry for you refuses)</source>
        <translation>読み書き用に開くことはできません (あなたのACLエントリが拒否しています)</translation>
    </message>
    <message>
        <source>you may not open it for reading and writing (group %1 is refused)</source>
        <translation>読み書き用に開くことはできません (グループ %1 は拒否されています)</translation>
    </message>
    <message>
        <source>you may not open it for reading and writing (you are neither its owner nor in its group)</source>
        <translation>読み書き用に開くことはできません (所有者でもグループのメンバーでもありません)</translation>
    </message>
    <message>
        <source>no other process has it open</source>
        <translation>ほかのプロセスは開いていません</translation>
    </message>
    <message>
        <source>no other process that could be looked at has it open (%1 could not be)</source>
        <translation>確認できたプロセスの中に開いているものはありません (%1 個は確認できませんでした)</translation>
    </message>
    <message>
        <source>open in %1 (process %2)</source>
        <translation>%1 が開いています (プロセス %2)</translation>
    </message>
    <message>
        <source>udev has no record of it: the udev rule has not run for it</source>
        <translation>udevに記録がありません: udevルールが適用されていません</translation>
    </message>
    <message>
        <source>udev applied the rule: ModemManager is told to leave it alone</source>
        <translation>udevがルールを適用しました: ModemManagerは使用しないよう指示されています</translation>
    </message>
    <message>
        <source>udev did not apply the rule: ModemManager is not told to leave it alone</source>
        <translation>udevはルールを適用していません: ModemManagerに使用しないよう指示されていません</translation>
    </message>
    <message>
        <source>ModemManager runs and may open it and send it modem commands</source>
        <translation>ModemManagerが動作しており、これを開いてモデムコマンドを送る可能性があります</translation>
    </message>
    <message>
        <source>%1 does not exist.</source>
        <translation>%1 は存在しません。</translation>
    </message>
    <message>
        <source>%1 leads to %2, the handset&apos;s %3.</source>
        <translation>%1 は端末の %3 である %2 を指しています。</translation>
    </message>
    <message>
        <source>%1 leads to %2, which is not a tty of the handset.</source>
        <translation>%1 は %2 を指していますが、これは端末のttyではありません。</translation>
    </message>
    <message>
        <source>%1 leads to %2, which does not exist.</source>
        <translation>%1 は %2 を指していますが、これは存在しません。</translation>
    </message>
    <message>
        <source>ModemManager is running (process %1).</source>
        <translation>ModemManagerが動作しています (プロセス %1)。</translation>
    </message>
    <message>
        <source>ModemManager is not running.</source>
        <translation>ModemManagerは動作していません。</translation>
    </message>
    <message>
        <source>The open files of %1 processes could not be looked at (as root they can).</source>
        <translation>%1 個のプロセスの開いているファイルを確認できませんでした (rootなら確認できます)。</translation>
    </message>
    <message>
        <source>Asking each tty for the handset&apos;s top screen:</source>
        <translation>各ttyに端末の待受画面を問い合わせています:</translation>
    </message>
    <message>
        <source>Nothing to ask: no tty of the handset was found.</source>
        <translation>問い合わせる対象がありません: 端末のttyが見つかりませんでした。</translation>
    </message>
    <message>
        <source>%1: the handset answered, at its top screen</source>
        <translation>%1: 端末が応答しました (待受画面)</translation>
    </message>
    <message>
        <source>%1: the handset answered, but not at its top screen</source>
        <translation>%1: 端末が応答しましたが、待受画面ではありません</translation>
    </message>
    <message>
        <source>%1: no answer from a handset (%2)</source>
        <translation>%1: 端末からの応答がありません (%2)</translation>
    </message>
</context>
<context>
    <name>KeychainSecretStore</name>
    <message>
        <source>the keyring is locked</source>
        <translation>キーリングがロックされています</translation>
    </message>
    <message>
        <source>the password is not valid UTF-8 text</source>
        <translation>パスワードが正しいUTF-8のテキストではありません</translation>
    </message>
</context>
<context>
    <name>LocalizeTransformer</name>
    <message>
        <source>jpeg</source>
        <translation>JPEG画像</translation>
    </message>
    <message>
        <source>gif</source>
        <translation>GIF画像</translation>
    </message>
    <message>
        <source>png</source>
        <translation>PNG画像</translation>
    </message>
    <message>
        <source>bmp</source>
        <translation>BMP画像</translation>
    </message>
    <message>
        <source>midi</source>
        <translation>MIDI</translation>
    </message>
    <message>
        <source>melody</source>
        <translation>メロディ</translation>
    </message>
    <message>
        <source>wave</source>
        <translation>WAVEサウンド</translation>
    </message>
    <message>
        <source>amr</source>
        <translation>AMRサウンド</translation>
    </message>
    <message>
        <source>movie</source>
        <translation>動画</translation>
    </message>
    <message>
        <source>text</source>
        <translation>テキスト</translation>
    </message>
    <message>
        <source>vcard</source>
        <translation>アドレス帳 (vCard)</translation>
    </message>
    <message>
        <source>vcalendar</source>
        <translation>スケジュール (vCalendar)</translation>
    </message>
    <message>
        <source>html</source>
        <translation>HTML</translation>
    </message>
    <message>
        <source>other</source>
        <translation>その他</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>&amp;File</source>
        <translation>ファイル(&amp;F)</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>ツールバー</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>更新(&amp;R)</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Read the list of files from the AIR-EDGE PHONE again</source>
        <translation>AIR-EDGE PHONEからファイル一覧を読み直します</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>終了(&amp;Q)</translation>
    </message>
    <message>
        <source>1 file</source>
        <translation>1 個のファイル</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 個のファイル</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>編集(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;Copy to Folder...</source>
        <translation>フォルダにコピー(&amp;C)...</translation>
    </message>
    <message>
        <source>Copy the selected files from the AIR-EDGE PHONE into a folder</source>
        <translation>選んだファイルをAIR-EDGE PHONEからフォルダにコピーします</translation>
    </message>
    <message>
        <source>&amp;Bookmarks...</source>
        <translation>ブックマーク(&amp;B)...</translation>
    </message>
    <message>
        <source>Bookmarks</source>
        <translation>ブックマーク</translation>
    </message>
    <message>
        <source>Read and edit the bookmarks of the AIR-EDGE PHONE&apos;s browser</source>
        <translation>AIR-EDGE PHONEのブラウザのブックマークを読み込んで編集します</translation>
    </message>
    <message>
        <source>&amp;Preferences...</source>
        <translation>環境設定(&amp;P)...</translation>
    </message>
    <message>
        <source>1 file is not in the last backup.</source>
        <translation>1 個のファイルが前回のバックアップにありません。</translation>
    </message>
    <message>
        <source>%1 files are not in the last backup.</source>
        <translation>%1 個のファイルが前回のバックアップにありません。</translation>
    </message>
    <message>
        <source>The last backup is in %1.</source>
        <translation>前回のバックアップは %1 にあります。</translation>
    </message>
    <message>
        <source>Back &amp;Up Handset...</source>
        <translation>端末をバックアップ(&amp;U)...</translation>
    </message>
    <message>
        <source>Res&amp;tore From Backup...</source>
        <translation>バックアップから復元(&amp;T)...</translation>
    </message>
</context>
<context>
    <name>PasswordController</name>
    <message>
        <source>Password</source>
        <translation>パスワード</translation>
    </message>
    <message>
        <source>Enter the password of the AIR-EDGE PHONE.</source>
        <translation>AIR-EDGE PHONEのパスワードを入力してください。</translation>
    </message>
    <message>
        <source>Save the password in the keychain</source>
        <translation>パスワードをキーチェーンに保存する</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>The password couldn&apos;t be saved in the keychain (%1). It is kept until you quit.</source>
        <translation>パスワードをキーチェーンに保存できませんでした (%1)。終了するまで記憶しておきます。</translation>
    </message>
    <message>
        <source>no reason given</source>
        <translation>理由は不明です</translation>
    </message>
</context>
<context>
    <name>PreferencesDialog</name>
    <message>
        <source>Preferences</source>
        <translation>環境設定</translation>
    </message>
    <message>
        <source>&amp;Mount the AIR-EDGE PHONE on the desktop when it is plugged in</source>
        <translation>AIR-EDGE PHONEを接続したらデスクトップにマウントする(&amp;M)</translation>
    </message>
    <message>
        <source>From the next time the handset is plugged in, its files appear as the folder %1, shown in the file manager&apos;s sidebar with an eject button, with the password saved in the keyring. Otherwise a notification says that it is connected. The same as &quot;airh automount on&quot; and &quot;airh automount off&quot;.</source>
        <translation>次に端末を接続したときから、キーリングに保存したパスワードで、端末のファイルがフォルダ %1 として現れます。ファイルマネージャのサイドバーに取り出しボタン付きで表示されます。オフのときは、接続されたことを通知でお知らせします。&quot;airh automount on&quot; と &quot;airh automount off&quot; と同じ設定です。</translation>
    </message>
    <message>
        <source>Couldn&apos;t change the setting: %1</source>
        <translation>設定を変更できませんでした: %1</translation>
    </message>
    <message>
        <source>The AIR-EDGE PHONE is mounted on %1 now.</source>
        <translation>AIR-EDGE PHONEは今 %1 にマウントされています。</translation>
    </message>
    <message>
        <source>&amp;Eject</source>
        <translation>取り出す(&amp;E)</translation>
    </message>
    <message>
        <source>Couldn&apos;t eject the AIR-EDGE PHONE: %1</source>
        <translation>AIR-EDGE PHONEを取り出せませんでした: %1</translation>
    </message>
</context>
<context>
    <name>ProgressController</name>
    <message>
        <source>Communicating...</source>
        <translation>通信中...</translation>
    </message>
    <message>
        <source>Stop After This File</source>
        <translation>このファイルの後で中止</translation>
    </message>
    <message>
        <source>A file is never stopped part way: the copy stops between two files, and the file under way is completed first.</source>
        <translation>ファイルの途中では中止しません。コピー中のファイルを最後まで済ませてから、次のファイルの前で中止します。</translation>
    </message>
    <message>
        <source>Stopping after the current file...</source>
        <translation>このファイルの後で中止します...</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>中止しています...</translation>
    </message>
    <message>
        <source>Copying from the AIR-EDGE PHONE...</source>
        <translation>AIR-EDGE PHONEからコピーしています...</translation>
    </message>
    <message>
        <source>Copying into the AIR-EDGE PHONE...</source>
        <translation>AIR-EDGE PHONEへコピーしています...</translation>
    </message>
    <message>
        <source>Reading the bookmarks from the AIR-EDGE PHONE...</source>
        <translation>AIR-EDGE PHONEからブックマークを読み込んでいます...</translation>
    </message>
    <message>
        <source>Writing the bookmarks into the AIR-EDGE PHONE...</source>
        <translation>AIR-EDGE PHONEにブックマークを書き込んでいます...</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 / %2</translation>
    </message>
    <message>
        <source>about %1 s left</source>
        <translation>残り約%1秒</translation>
    </message>
    <message>
        <source>about %1 min left</source>
        <translation>残り約%1分</translation>
    </message>
    <message>
        <source>about %1 h %2 min left</source>
        <translation>残り約%1時間%2分</translation>
    </message>
</context>
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <source>Folder</source>
        <comment>All other platforms</comment>
        <translation>フォルダ</translation>
    </message>
    <message>
        <source>Shortcut</source>
        <comment>All other platforms</comment>
        <translation>ショートカット</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>ドライブ</translation>
    </message>
    <message>
        <source>File</source>
        <translation>ファイル</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>不明</translation>
    </message>
</context>
<context>
    <name>airh</name>
    <message>
        <source>%1: is a folder</source>
        <translation>%1: フォルダです</translation>
    </message>
    <message>
        <source>%1: the file name must end in .plist, .json, .html or .htm</source>
        <translation>%1: ファイル名の末尾は .plist、.json、.html、.htm のいずれかにしてください</translation>
    </message>
    <message>
        <source>bookmark %1</source>
        <translation>ブックマーク %1</translation>
    </message>
    <message>
        <source>%1: %2 Nothing was sent.</source>
        <translation>%1: %2 何も送信していません。</translation>
    </message>
    <message>
        <source>Couldn&apos;t write to standard output: %1</source>
        <translation>標準出力に書き込めませんでした: %1</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>不明なオプションです: &apos;%1&apos;</translation>
    </message>
    <message>
        <source>%1 takes no value</source>
        <translation>%1 には値を指定できません</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 には値が必要です</translation>
    </message>
    <message>
        <source>no command given</source>
        <translation>コマンドが指定されていません</translation>
    </message>
    <message>
        <source>%1 does not apply to this command</source>
        <translation>%1 はこのコマンドには使えません</translation>
    </message>
    <message>
        <source>unknown command &apos;%1&apos;</source>
        <translation>不明なコマンドです: &apos;%1&apos;</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1、%2</translation>
    </message>
    <message>
        <source>%1 or %2</source>
        <translation>%1 または %2</translation>
    </message>
    <message>
        <source>%1 needs %2</source>
        <translation>%1 には%2が必要です</translation>
    </message>
    <message>
        <source>unknown %1 command &apos;%2&apos;</source>
        <translation>不明な %1 のコマンドです: &apos;%2&apos;</translation>
    </message>
    <message>
        <source>%1 takes no operands</source>
        <translation>%1 には引数を指定できません</translation>
    </message>
    <message>
        <source>Usage:</source>
        <translation>使い方:</translation>
    </message>
    <message>
        <source>or:</source>
        <translation>または:</translation>
    </message>
    <message>
        <source>Files and bookmarks of the AH-K3001V (AIR-EDGE PHONE).</source>
        <translation>AH-K3001V (AIR-EDGE PHONE) のファイルとブックマークを扱います。</translation>
    </message>
    <message>
        <source>Commands:</source>
        <translation>コマンド:</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>オプション:</translation>
    </message>
    <message>
        <source>%1 needs a number of seconds above 0 and at most %2, not &apos;%3&apos;</source>
        <translation>%1 には0より大きく%2以下の秒数を指定してください (&apos;%3&apos; は使えません)</translation>
    </message>
    <message>
        <source>a path</source>
        <translation>パス</translation>
    </message>
    <message>
        <source>a folder</source>
        <translation>フォルダ</translation>
    </message>
    <message>
        <source>unknown format &apos;%1&apos; (use plist, json or html)</source>
        <translation>不明な形式です: &apos;%1&apos; (plist、json、html のいずれかを指定してください)</translation>
    </message>
    <message>
        <source>a file name</source>
        <translation>ファイル名</translation>
    </message>
    <message>
        <source>the handset&apos;s serial device (default: %1)</source>
        <translation>端末のシリアルデバイス (省略時 %1)</translation>
    </message>
    <message>
        <source>read the password from the first line of standard input;
otherwise it comes from the keyring, or is asked for on
the terminal</source>
        <translation>パスワードを標準入力の1行目から読みます。指定しないと
きはキーリングから取り出すか、ターミナルで尋ねます</translation>
    </message>
    <message>
        <source>give up when the handset sends nothing, or takes nothing,
for SEC seconds (default %1); a slow line is never cut</source>
        <translation>端末が何も送らない、または何も受け取らない状態が SEC 秒
続いたら中止します (省略時 %1)。遅くても動いている回線
は切りません</translation>
    </message>
    <message>
        <source>the files in the handset: name, type, size, date</source>
        <translation>端末のファイルの一覧: 名前、種類、サイズ、日付</translation>
    </message>
    <message>
        <source>the name of at least one file</source>
        <translation>少なくとも1つのファイル名</translation>
    </message>
    <message>
        <source>copy files out of the handset (names as list shows them)
into DIR (default: the current folder); a name already
taken there gets a number (photo-1.jpg)</source>
        <translation>端末のファイル (名前は list の表示どおり) を DIR (省略時
は現在のフォルダ) にコピーします。そこですでに使われて
いる名前には番号を付けます (photo-1.jpg)</translation>
    </message>
    <message>
        <source>at least one file</source>
        <translation>少なくとも1つのファイル</translation>
    </message>
    <message>
        <source>copy files into the handset; a name the handset already
has is refused unless --replace is given. The handset
acknowledges nothing, so its list is read afterwards to
confirm each file arrived whole (--no-confirm: not read)</source>
        <translation>ファイルを端末にコピーします。端末にすでにある名前は
--replace を指定しない限り受け付けません。端末は受信を
通知しないため、コピーの後で一覧を読み、各ファイルが
完全に届いたことを確かめます（--no-confirm: 読まない）</translation>
    </message>
    <message>
        <source>the handset&apos;s browser bookmarks to FILE or standard output
(format: from --format, else FILE&apos;s extension, else plist)</source>
        <translation>端末のブラウザのブックマークを FILE か標準出力に書きます
(形式は --format、なければ FILE の拡張子、なければ plist)</translation>
    </message>
    <message>
        <source>one file</source>
        <translation>1つのファイル</translation>
    </message>
    <message>
        <source>write the bookmarks of FILE into the handset (.plist, .json,
.html or .htm; at most 100, folders 0 to 19)</source>
        <translation>FILE のブックマークを端末に書き込みます (.plist、.json、
.html、.htm。100件まで、フォルダは0から19)</translation>
    </message>
    <message>
        <source>%1: not a folder</source>
        <translation>%1: フォルダではありません</translation>
    </message>
    <message>
        <source>Stopped after %1 of %2 files; the others were not copied.</source>
        <translation>%2 個中 %1 個のファイルで中止しました。残りはコピーしていません。</translation>
    </message>
    <message>
        <source>Stopped after %1 of %2 files; the others were not sent.</source>
        <translation>%2 個中 %1 個のファイルで中止しました。残りは送信していません。</translation>
    </message>
    <message>
        <source>stopping after the current file (press Ctrl-C again to stop at once)</source>
        <translation>現在のファイルの後で中止します (すぐに中止するにはもう一度 Ctrl-C を押してください)</translation>
    </message>
    <message>
        <source>stopping: the rest of the file goes to the handset as zero bytes (press Ctrl-C again to abandon it; the handset must then be plugged in again)</source>
        <translation>中止します。ファイルの残りはゼロのバイトとして端末に送ります (もう一度 Ctrl-C を押すと放棄します。その場合は端末を接続し直す必要があります)</translation>
    </message>
    <message>
        <source>abandoned in the middle of a file: unplug the handset and plug it in again before using it</source>
        <translation>ファイルの途中で放棄しました。使う前に端末を取り外して接続し直してください</translation>
    </message>
    <message>
        <source>%1 on the AIR-EDGE PHONE is incomplete; copy it again.</source>
        <translation>AIR-EDGE PHONE の %1 は不完全です。もう一度コピーしてください。</translation>
    </message>
    <message>
        <source>The files were sent, but the AIR-EDGE PHONE&apos;s list could not be read to confirm them.</source>
        <translation>ファイルは送信しましたが、確認のための AIR-EDGE PHONE の一覧を読めませんでした。</translation>
    </message>
    <message>
        <source>%1 (listed as %2)</source>
        <translation>%1 (一覧では %2)</translation>
    </message>
    <message>
        <source>The AIR-EDGE PHONE already has a file named %1. Nothing was sent; use --replace to replace it.</source>
        <translation>AIR-EDGE PHONEにはすでに %1 という名前のファイルがあります。何も送信していません。置き換えるには --replace を指定してください。</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名前</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>種類</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>日付</translation>
    </message>
    <message>
        <source>Try &apos;airh --help&apos; for more information.</source>
        <translation>詳しくは &apos;airh --help&apos; を実行してください。</translation>
    </message>
    <message>
        <source>The AIR-EDGE PHONE refused the password.</source>
        <translation>AIR-EDGE PHONEがパスワードを受け付けませんでした。</translation>
    </message>
    <message>
        <source>Couldn&apos;t read the password from standard input: %1</source>
        <translation>標準入力からパスワードを読み込めませんでした: %1</translation>
    </message>
    <message>
        <source>The first line of standard input is too long to be the password.</source>
        <translation>標準入力の1行目はパスワードとしては長すぎます。</translation>
    </message>
    <message>
        <source>Save the password in the keyring? [y/N] </source>
        <translation>パスワードをキーリングに保存しますか? [y/N] </translation>
    </message>
    <message>
        <source>Couldn&apos;t save the password in the keyring.</source>
        <translation>パスワードをキーリングに保存できませんでした。</translation>
    </message>
    <message>
        <source>No password for the AIR-EDGE PHONE: standard input is empty.</source>
        <translation>AIR-EDGE PHONEのパスワードがありません: 標準入力が空です。</translation>
    </message>
    <message>
        <source>%1 (the one in the keyring; there is no terminal to ask for another: give it with --password-stdin)</source>
        <translation>%1 (キーリングのパスワードです。別のパスワードを尋ねるターミナルがないため、--password-stdin で指定してください)</translation>
    </message>
    <message>
        <source>No password for the AIR-EDGE PHONE: there is none in the keyring and no terminal to ask for it. Give it with --password-stdin.</source>
        <translation>AIR-EDGE PHONEのパスワードがありません: キーリングにもなく、尋ねるターミナルもありません。--password-stdin で指定してください。</translation>
    </message>
    <message>
        <source>The AIR-EDGE PHONE refused the password in the keyring.</source>
        <translation>AIR-EDGE PHONEがキーリングのパスワードを受け付けませんでした。</translation>
    </message>
    <message>
        <source>Password for the AIR-EDGE PHONE: </source>
        <translation>AIR-EDGE PHONEのパスワード: </translation>
    </message>
    <message>
        <source>No password was given.</source>
        <translation>パスワードが入力されませんでした。</translation>
    </message>
    <message>
        <source>%1/%2 files</source>
        <translation>%1/%2 個のファイル</translation>
    </message>
    <message>
        <source>Communicating...</source>
        <translation>通信中...</translation>
    </message>
    <message>
        <source>look for the handset (USB 0482:0203): its ttys and their
interfaces, where PATH leads, who may open the ttys and
who holds them, ModemManager; --probe also asks each tty
for the handset&apos;s top screen. Exit status 0 when a
handset was found (with --probe: answered)</source>
        <translation>端末 (USB 0482:0203) を探します: その tty とインターフェース、
PATH の指す先、tty を開ける人と開いているプロセス、
ModemManager。--probe を付けると各 tty に端末の
トップ画面を問い合わせます。端末が見つかれば (--probe では
応答すれば) 終了ステータスは 0</translation>
    </message>
    <message>
        <source>no handset answered</source>
        <translation>応答した端末はありません</translation>
    </message>
    <message>
        <source>no handset found</source>
        <translation>端末が見つかりません</translation>
    </message>
    <message>
        <source>one folder to mount on</source>
        <translation>マウント先のフォルダを 1 つ</translation>
    </message>
    <message>
        <source>%1 does not exist: the kernel&apos;s FUSE module is not loaded (modprobe fuse)</source>
        <translation>%1 がありません: カーネルの FUSE モジュールが読み込まれていません (modprobe fuse)</translation>
    </message>
    <message>
        <source>%1: %2: this user may not use FUSE</source>
        <translation>%1: %2: このユーザーは FUSE を使えません</translation>
    </message>
    <message>
        <source>%1 was not found: install the fuse3 package</source>
        <translation>%1 が見つかりません: fuse3 パッケージをインストールしてください</translation>
    </message>
    <message>
        <source>%1 is not set-user-ID root, so only root can mount with it</source>
        <translation>%1 が set-user-ID root ではないため、root しかマウントできません</translation>
    </message>
    <message>
        <source>Couldn&apos;t set up the mount.</source>
        <translation>マウントを準備できませんでした。</translation>
    </message>
    <message>
        <source>Couldn&apos;t take the interrupt signals.</source>
        <translation>割り込みシグナルを受け取れませんでした。</translation>
    </message>
    <message>
        <source>Couldn&apos;t mount the AIR-EDGE PHONE on %1.</source>
        <translation>AIR-EDGE PHONE を %1 にマウントできませんでした。</translation>
    </message>
    <message>
        <source>The mount failed: %1</source>
        <translation>マウントに失敗しました: %1</translation>
    </message>
    <message>
        <source>%1: not sent, it was still open when the mount ended</source>
        <translation>%1: 送っていません。マウントが終わったときまだ開かれていました</translation>
    </message>
    <message>
        <source>%1: not made</source>
        <translation>%1: 作れませんでした</translation>
    </message>
    <message>
        <source>the file list</source>
        <translation>ファイルの一覧</translation>
    </message>
    <message>
        <source>%1: couldn&apos;t copy out</source>
        <translation>%1: 端末からコピーできませんでした</translation>
    </message>
    <message>
        <source>%1: copied out, %2 bytes</source>
        <translation>%1: 端末からコピーしました (%2 バイト)</translation>
    </message>
    <message>
        <source>%1: couldn&apos;t copy in</source>
        <translation>%1: 端末へコピーできませんでした</translation>
    </message>
    <message>
        <source>%1: copied in, %2 bytes</source>
        <translation>%1: 端末へコピーしました (%2 バイト)</translation>
    </message>
    <message>
        <source>%1: sent, %2 bytes (not confirmed in the file list)</source>
        <translation>%1: 送信しました (%2 バイト、一覧では確かめていません)</translation>
    </message>
    <message>
        <source>%1: sent, but the file list to confirm it could not be read</source>
        <translation>%1: 送信しましたが、確かめるための一覧を読めませんでした</translation>
    </message>
    <message>
        <source>sent %1 bytes, the list shows %2</source>
        <translation>%1 バイト送信、一覧では %2 バイト</translation>
    </message>
    <message>
        <source>sent %1 bytes, the list does not show it</source>
        <translation>%1 バイト送信、一覧にありません</translation>
    </message>
    <message>
        <source>%1: not copied in</source>
        <translation>%1: 端末へコピーしていません</translation>
    </message>
    <message>
        <source>%1: not copied in: the program writing it was ended by signal %2</source>
        <translation>%1: 端末へコピーしていません: 書き込み中のプログラムがシグナル %2 で終了しました</translation>
    </message>
    <message>
        <source>%1: not copied in: stopped before it began</source>
        <translation>%1: 端末へコピーしていません: 始まる前に中止しました</translation>
    </message>
    <message>
        <source>%1: stopping; the rest of it goes to the handset as zero bytes</source>
        <translation>%1: 中止しています。残りはゼロのバイトとして端末へ送ります</translation>
    </message>
    <message>
        <source>%1: not opened for writing</source>
        <translation>%1: 書き込み用に開けませんでした</translation>
    </message>
    <message>
        <source>%1: not a folder of this user</source>
        <translation>%1: このユーザーのフォルダではありません</translation>
    </message>
    <message>
        <source>No folder for the mount&apos;s copies: neither XDG_CACHE_HOME nor HOME is set.</source>
        <translation>マウントのコピーを置くフォルダがありません: XDG_CACHE_HOME も HOME も設定されていません。</translation>
    </message>
    <message>
        <source>Cannot mount: %1.</source>
        <translation>マウントできません: %1。</translation>
    </message>
    <message>
        <source>The AIR-EDGE PHONE is mounted on %1 (read-only). To unmount it: %2 (or Ctrl-C here)</source>
        <translation>AIR-EDGE PHONE を %1 に読み取り専用でマウントしました。アンマウントするには: %2 (またはここで Ctrl-C)</translation>
    </message>
    <message>
        <source>The AIR-EDGE PHONE is mounted on %1. To unmount it: %2 (or Ctrl-C here)</source>
        <translation>AIR-EDGE PHONE を %1 にマウントしました。アンマウントするには: %2 (またはここで Ctrl-C)</translation>
    </message>
    <message>
        <source>airh: warning: %1</source>
        <translation>airh: 警告: %1</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>ほか%1件</translation>
    </message>
    <message>
        <source>no URL</source>
        <translation>URLなし</translation>
    </message>
    <message>
        <source>skipped %1 bookmark that the handset cannot open (only http: and https: go):</source>
        <translation>端末で開けないブックマーク%1件を除きました (送れるのは http: と https: のみです):</translation>
    </message>
    <message>
        <source>skipped %1 bookmarks that the handset cannot open (only http: and https: go):</source>
        <translation>端末で開けないブックマーク%1件を除きました (送れるのは http: と https: のみです):</translation>
    </message>
    <message>
        <source>(the bookmarks outside every folder)</source>
        <translation>（どのフォルダにも入っていないブックマーク）</translation>
    </message>
    <message>
        <source>the handset has %1 folders; the bookmarks of these folders go into folder %2 as well:</source>
        <translation>端末のフォルダは%1個です。次のフォルダのブックマークもフォルダ%2に入れます:</translation>
    </message>
    <message>
        <source>%1: the handset cannot take these bookmarks; nothing was sent.</source>
        <translation>%1: 端末が受け付けられないブックマークがあります。何も送信していません。</translation>
    </message>
    <message>
        <source>The file holds %1; over the limit:</source>
        <translation>このファイルには%1件あります。上限を超えたもの:</translation>
    </message>
    <message>
        <source>%1 holds other files and no backup; choose an empty folder, a new one or an earlier backup.</source>
        <translation>%1 にはほかのファイルがあり、バックアップがありません。空のフォルダ、新しいフォルダ、または以前のバックアップを選んでください。</translation>
    </message>
    <message>
        <source>%1 holds no backup.</source>
        <translation>%1 にはバックアップがありません。</translation>
    </message>
    <message>
        <source>%1 is in use by another backup or restore.</source>
        <translation>%1 はほかのバックアップか復元が使用中です。</translation>
    </message>
    <message>
        <source>%1 cannot be read as the backup records it: %2</source>
        <translation>%1 はバックアップの記録どおりに読めません: %2</translation>
    </message>
    <message>
        <source>new: %1</source>
        <translation>新規: %1</translation>
    </message>
    <message>
        <source>changed: %1</source>
        <translation>変更: %1</translation>
    </message>
    <message>
        <source>read again (its copy was missing): %1</source>
        <translation>再読み込み（コピーがなかったため）: %1</translation>
    </message>
    <message>
        <source>read again: %1</source>
        <translation>再読み込み: %1</translation>
    </message>
    <message>
        <source>Backed up into %1: %2 new, %3 changed, %4 unchanged, %5 gone; %6 bookmarks.</source>
        <translation>%1 にバックアップしました: 新規 %2、変更 %3、変更なし %4、削除済み %5、ブックマーク %6 件。</translation>
    </message>
    <message>
        <source>new on the handset: %1</source>
        <translation>端末で新規: %1</translation>
    </message>
    <message>
        <source>changed on the handset: %1</source>
        <translation>端末で変更: %1</translation>
    </message>
    <message>
        <source>gone from the handset: %1</source>
        <translation>端末から削除: %1</translation>
    </message>
    <message>
        <source>missing from the backup: %1 (%2)</source>
        <translation>バックアップにない: %1（%2）</translation>
    </message>
    <message>
        <source>damaged in the backup: %1 (%2)</source>
        <translation>バックアップで破損: %1（%2）</translation>
    </message>
    <message>
        <source>bookmarks: the backup&apos;s are missing or damaged</source>
        <translation>ブックマーク: バックアップのものがないか破損しています</translation>
    </message>
    <message>
        <source>bookmarks: the handset&apos;s differ from the backup&apos;s</source>
        <translation>ブックマーク: 端末のものがバックアップと異なります</translation>
    </message>
    <message>
        <source>The last backup into %1 did not finish.</source>
        <translation>%1 への前回のバックアップは完了していません。</translation>
    </message>
    <message>
        <source>The backup in %1 is up to date.</source>
        <translation>%1 のバックアップは最新です。</translation>
    </message>
    <message>
        <source>The backup in %1 differs from the AIR-EDGE PHONE.</source>
        <translation>%1 のバックアップは AIR-EDGE PHONE と異なります。</translation>
    </message>
    <message>
        <source>--check and --full cannot go together</source>
        <translation>--check と --full は同時に指定できません</translation>
    </message>
    <message>
        <source>The backup in %1 keeps what it held and the %2 files this run copied; the next backup goes on from there.</source>
        <translation>%1 のバックアップには、それまでの内容と今回コピーした %2 個のファイルが残っています。次のバックアップはそこから続けます。</translation>
    </message>
    <message>
        <source>gone (kept in the backup): %1</source>
        <translation>削除済み（バックアップに保持）: %1</translation>
    </message>
    <message>
        <source>Stopped after %1 of %2 files; the next backup goes on from there.</source>
        <translation>%2 個中 %1 個のファイルで中止しました。次のバックアップはそこから続けます。</translation>
    </message>
    <message>
        <source>The backup&apos;s bookmarks cannot be written to the AIR-EDGE PHONE; nothing was sent.</source>
        <translation>バックアップのブックマークは AIR-EDGE PHONE に書き込めません。何も送信していません。</translation>
    </message>
    <message>
        <source>The backup has no file named %1; nothing was sent.</source>
        <translation>バックアップに %1 という名前のファイルはありません。何も送信していません。</translation>
    </message>
    <message>
        <source>The backup&apos;s copy of %1 (%2) is missing or not the data it recorded; nothing was sent.</source>
        <translation>%1 のバックアップのコピー（%2）がないか、記録されたデータと異なります。何も送信していません。</translation>
    </message>
    <message>
        <source>The AIR-EDGE PHONE holds other files under these names:%1</source>
        <translation>AIR-EDGE PHONE には次の名前で別のファイルがあります:%1</translation>
    </message>
    <message>
        <source>Replace them with the backup&apos;s? [y/N] </source>
        <translation>バックアップのもので置き換えますか? [y/N] </translation>
    </message>
    <message>
        <source>Replace all the bookmarks of the AIR-EDGE PHONE with the backup&apos;s %1? [y/N] </source>
        <translation>AIR-EDGE PHONE のブックマークをすべてバックアップの %1 件で置き換えますか? [y/N] </translation>
    </message>
    <message>
        <source>already there: %1</source>
        <translation>端末にあり: %1</translation>
    </message>
    <message>
        <source>would send: %1</source>
        <translation>送信予定: %1</translation>
    </message>
    <message>
        <source>would replace: %1</source>
        <translation>置き換え予定: %1</translation>
    </message>
    <message>
        <source>differs, would ask: %1</source>
        <translation>異なるため確認予定: %1</translation>
    </message>
    <message>
        <source>would replace the handset&apos;s bookmarks with the backup&apos;s %1</source>
        <translation>端末のブックマークをバックアップの %1 件で置き換える予定</translation>
    </message>
    <message>
        <source>restored: %1</source>
        <translation>復元: %1</translation>
    </message>
    <message>
        <source>Restored from %1: %2 files sent, %3 already there, %4 left alone.</source>
        <translation>%1 から復元しました: 送信 %2 個、端末にあり %3 個、そのまま %4 個。</translation>
    </message>
    <message>
        <source>The handset&apos;s bookmarks are now the backup&apos;s %1.</source>
        <translation>端末のブックマークはバックアップの %1 件になりました。</translation>
    </message>
    <message>
        <source>The handset&apos;s bookmarks were left as they were.</source>
        <translation>端末のブックマークはそのままです。</translation>
    </message>
    <message>
        <source>%1 files that were gone from the handset at the backup were left out; name them to restore them.</source>
        <translation>バックアップ時に端末から削除されていた %1 個のファイルは除きました。復元するには名前を指定してください。</translation>
    </message>
    <message>
        <source>%1 files differ from the backup&apos;s and were left alone; use --replace to replace them.</source>
        <translation>%1 個のファイルはバックアップと異なるためそのままにしました。置き換えるには --replace を使ってください。</translation>
    </message>
    <message>
        <source>Exit status: 0 done, 1 failed, 2 wrong usage, 3 password missing or refused,
4 the backup differs from the handset (backup --check), 130 a copy stopped
between files by Ctrl-C.</source>
        <translation>終了ステータス: 0 成功、1 失敗、2 使い方の誤り、3 パスワードがないか受け付けられなかった、
4 バックアップが端末と異なる（backup --check）、130 Ctrl-C により
ファイルの合間でコピーを中止した。</translation>
    </message>
    <message>
        <source>one folder</source>
        <translation>フォルダを 1 つ</translation>
    </message>
    <message>
        <source>copy every file of the handset and its bookmarks into the
folder DIR, with a manifest (DIR/manifest.json); only what
changed since the last backup is read (--full: all of it).
Files gone from the handset stay, marked as gone.
--check: compare the handset with the backup without
reading file data; exit status 4 when they differ</source>
        <translation>端末のすべてのファイルとブックマークを、目録
（DIR/manifest.json）とともにフォルダ DIR にコピーします。
前回のバックアップから変わったものだけを読みます（--full:
すべて）。端末から削除されたファイルは削除済みとして残ります。
--check: ファイルのデータを読まずに端末とバックアップを
比べます。異なるときの終了ステータスは 4</translation>
    </message>
    <message>
        <source>the backup&apos;s folder</source>
        <translation>バックアップのフォルダ</translation>
    </message>
    <message>
        <source>put the files of the backup in DIR (or only the NAMEs)
back on the handset under their recorded names; only
those it lacks: one it holds with another size is
replaced after a question (--replace: without one).
--bookmarks: also replace the handset&apos;s bookmarks with
the backup&apos;s; --dry-run: say what would be sent</source>
        <translation>DIR のバックアップのファイル（または NAME のみ）を、記録された
名前で端末に戻します。端末にないものだけを送り、サイズの
異なるものは確認の後で置き換えます（--replace: 確認なし）。
--bookmarks: 端末のブックマークもバックアップのもので
置き換えます。--dry-run: 送信する内容を表示します</translation>
    </message>
    <message>
        <source>%1 s left</source>
        <translation>残り%1秒</translation>
    </message>
    <message>
        <source>%1 min left</source>
        <translation>残り%1分</translation>
    </message>
    <message>
        <source>%1 h %2 min left</source>
        <translation>残り%1時間%2分</translation>
    </message>
    <message>
        <source>Couldn&apos;t change the automount setting: %1</source>
        <translation>自動マウントの設定を変更できませんでした: %1</translation>
    </message>
    <message>
        <source>Automount is on: from the next time it is plugged in, the AIR-EDGE PHONE is mounted on %1 with the password saved in the keyring.</source>
        <translation>自動マウントはオンです: 次に接続したときから、AIR-EDGE PHONEはキーリングに保存したパスワードで %1 にマウントされます。</translation>
    </message>
    <message>
        <source>Automount is off: when the AIR-EDGE PHONE is plugged in, a notification says so. A mount made already stays until it is ejected.</source>
        <translation>自動マウントはオフです: AIR-EDGE PHONEを接続すると通知でお知らせします。すでにあるマウントは取り出すまで残ります。</translation>
    </message>
    <message>
        <source>Automount is on: the AIR-EDGE PHONE is mounted on %1 when it is plugged in.</source>
        <translation>自動マウントはオンです: AIR-EDGE PHONEは接続すると %1 にマウントされます。</translation>
    </message>
    <message>
        <source>Automount is off.</source>
        <translation>自動マウントはオフです。</translation>
    </message>
    <message>
        <source>AH-K3001V connected</source>
        <translation>AH-K3001Vが接続されました</translation>
    </message>
    <message>
        <source>Open AH-K3001V</source>
        <translation>AH-K3001Vを開く</translation>
    </message>
    <message>
        <source>mount the handset with mount --desktop whenever it is
plugged in (the package&apos;s user service does it)</source>
        <translation>端末を接続するたびに mount --desktop でマウントします
(パッケージのユーザーサービスが行います)</translation>
    </message>
    <message>
        <source>no mount on plug-in (the default): a notification says
the handset is connected, unless the utility is open</source>
        <translation>接続してもマウントしません (既定): ユーティリティが開いて
いなければ、端末が接続されたことを通知します</translation>
    </message>
    <message>
        <source>whether the handset is mounted when it is plugged in</source>
        <translation>端末を接続したときにマウントするかどうか</translation>
    </message>
    <message>
        <source>the notification &quot;AH-K3001V connected&quot;, which opens the
utility; what the user service shows on plug-in while
automount is off</source>
        <translation>ユーティリティを開ける通知「AH-K3001Vが接続されました」。
自動マウントがオフのとき、接続するとユーザーサービスが
表示します</translation>
    </message>
    <message>
        <source>No desktop session bus: %1</source>
        <translation>デスクトップのセッションバスがありません: %1</translation>
    </message>
    <message>
        <source>The desktop showed no notification: %1</source>
        <translation>デスクトップが通知を表示しませんでした: %1</translation>
    </message>
    <message>
        <source>Couldn&apos;t watch %1 for the handset&apos;s unplugging: %2</source>
        <translation>端末の取り外しを知るために %1 を監視できませんでした: %2</translation>
    </message>
    <message>
        <source>%1 has something mounted on it already.</source>
        <translation>%1 にはすでに何かがマウントされています。</translation>
    </message>
    <message>
        <source>%1 is not empty: the AIR-EDGE PHONE is mounted only on an empty folder, so that nothing in it is hidden.</source>
        <translation>%1 は空ではありません: 中身が隠れないよう、AIR-EDGE PHONEは空のフォルダにだけマウントします。</translation>
    </message>
    <message>
        <source>AH-K3001V not mounted</source>
        <translation>AH-K3001Vをマウントしませんでした</translation>
    </message>
    <message>
        <source>The AIR-EDGE PHONE refused the password saved in the keyring. Enter the right one in the utility, with &quot;Save the password in the keychain&quot; ticked, then plug the handset in again.</source>
        <translation>AIR-EDGE PHONEがキーリングに保存したパスワードを受け付けませんでした。ユーティリティで「パスワードをキーチェーンに保存する」をオンにして正しいパスワードを入力し、端末を接続し直してください。</translation>
    </message>
    <message>
        <source>No password for the AIR-EDGE PHONE is saved in the keyring. Enter it in the utility, with &quot;Save the password in the keychain&quot; ticked, then plug the handset in again.</source>
        <translation>AIR-EDGE PHONEのパスワードがキーリングに保存されていません。ユーティリティで「パスワードをキーチェーンに保存する」をオンにしてパスワードを入力し、端末を接続し直してください。</translation>
    </message>
    <message>
        <source>Enter the Password...</source>
        <translation>パスワードを入力...</translation>
    </message>
    <message>
        <source>mount --desktop takes no MOUNTPOINT</source>
        <translation>mount --desktop には MOUNTPOINT を指定できません</translation>
    </message>
    <message>
        <source>%1 was not found: install the ah-k3001v package</source>
        <translation>%1 が見つかりません: ah-k3001v パッケージをインストールしてください</translation>
    </message>
    <message>
        <source>Couldn&apos;t start %1.</source>
        <translation>%1 を起動できませんでした。</translation>
    </message>
    <message>
        <source>HOME is not set.</source>
        <translation>HOME が設定されていません。</translation>
    </message>
    <message>
        <source>show the handset&apos;s files as the folder MOUNTPOINT until
it is unmounted (fusermount3 -u MOUNTPOINT) or interrupted:
any program reads and writes files there, but the handset
cannot delete or rename them (--read-only: no writing).
The list is read after each file sent to confirm it
arrived whole (--no-confirm: not read). --desktop: on
~/AH-K3001V instead, which file managers show with an
eject button, with the keyring&apos;s password only, until
ejected or unplugged; failures are also shown as desktop
notifications. --stop: unmount the handset from MOUNTPOINT
(default ~/AH-K3001V), as the file manager&apos;s eject does</source>
        <translation>MOUNTPOINT フォルダとして端末のファイルを見せます。アンマウント
(fusermount3 -u MOUNTPOINT) か中断まで続きます。どのプログラムも
そこでファイルを読み書きできますが、端末はファイルの削除や名前の
変更ができません (--read-only: 書き込みなし)。
ファイルを送るたびに一覧を読み、完全に届いたことを
確かめます (--no-confirm: 読まない)。--desktop: 代わりに
~/AH-K3001V にマウントします。ファイルマネージャが取り出し
ボタン付きで表示します。パスワードはキーリングのものだけを使い、
取り出すか抜くまで続きます。失敗はデスクトップの通知でも
知らせます。--stop: ファイルマネージャの取り出しと同じように、
MOUNTPOINT (既定 ~/AH-K3001V) から端末をアンマウントします</translation>
    </message>
    <message>
        <source>mount --stop takes no other option of mount</source>
        <translation>mount --stop には mount のほかのオプションを指定できません</translation>
    </message>
    <message>
        <source>The AIR-EDGE PHONE is unmounted from %1.</source>
        <translation>AIR-EDGE PHONEを %1 からアンマウントしました。</translation>
    </message>
    <message>
        <source>The AIR-EDGE PHONE is not mounted on %1.</source>
        <translation>AIR-EDGE PHONEは %1 にマウントされていません。</translation>
    </message>
    <message>
        <source>Couldn&apos;t run %1: %2</source>
        <translation>%1 を実行できませんでした: %2</translation>
    </message>
    <message>
        <source>%1 failed.</source>
        <translation>%1 が失敗しました。</translation>
    </message>
    <message>
        <source>The AIR-EDGE PHONE is plugged in. Open the utility to see and copy its files, or back it up.</source>
        <translation>AIR-EDGE PHONEが接続されました。ユーティリティを開くと、ファイルを見たりコピーしたり、バックアップしたりできます。</translation>
    </message>
    <message>
        <source>Back Up...</source>
        <translation>バックアップ...</translation>
    </message>
    <message>
        <source>1 file that was gone from the handset at the backup was left out; name it to restore it.</source>
        <translation>バックアップ時に端末から削除されていた 1 個のファイルは除きました。復元するには名前を指定してください。</translation>
    </message>
    <message>
        <source>1 file differs from the backup&apos;s and was left alone; use --replace to replace it.</source>
        <translation>1 個のファイルはバックアップと異なるためそのままにしました。置き換えるには --replace を使ってください。</translation>
    </message>
    <message>
        <source>Restored from %1: 1 file sent, %2 already there, %3 left alone.</source>
        <translation>%1 から復元しました: 送信 1 個、端末にあり %2 個、そのまま %3 個。</translation>
    </message>
    <message>
        <source>The backup in %1 keeps what it held and the 1 file this run copied; the next backup goes on from there.</source>
        <translation>%1 のバックアップには、それまでの内容と今回コピーした 1 個のファイルが残っています。次のバックアップはそこから続けます。</translation>
    </message>
</context>
</TS>
