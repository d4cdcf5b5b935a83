// Polldeck's core in WebAssembly. Messages and questionnaire files are bytes
// as stored (CR LF or LF, a Ctrl-Z ends them), or texts taken as UTF-8. Every
// report text has "\n" line ends; file holds the same as the program writes
// it, CR LF and all. read and poll take any message as the program does,
// mail included, and so return promises: a MIME parser (postal-mime, inside
// the package) takes mail apart asynchronously.

/** A message, a questionnaire file or a page's text. */
export type Bytes = string | Uint8Array | ArrayBuffer;

/** One answer number per question, counted from 0; -1, null or undefined: none. */
export type Choices = ReadonlyArray<number | null | undefined>;

/** ANSI, MAIL or any other word (plain), as READ's last argument. */
export type ReadStyle = 'ANSI' | 'MAIL' | 'NOANSI' | (string & {});
/** READ's styles, HTML or CSV. */
export type PollStyle = ReadStyle | 'HTML' | 'CSV';

export interface Question {
  text: string;
  answers: string[];
}

export interface Questionnaire {
  /** The file name, PD<number>.cfg. */
  name: string;
  /** Three digits, as a datastring names it. */
  number: string;
  builtin: boolean;
  /** Its header is well formed; otherwise message says why and questions is empty. */
  sound: boolean;
  message: string;
  questions: Question[];
}

export interface Added {
  added: boolean;
  number: string;
  name: string;
  /** Empty when the file was added sound. */
  message: string;
}

export interface ProfileAnswer {
  /** Counted from 0. */
  question: number;
  /** Counted from 0. */
  answer: number;
  questionText: string;
  answerText: string;
}

/** The writer's profile as READ decodes it. */
export interface Profile {
  /** The prefix and answer string as found. */
  datastring: string;
  number: string;
  /** The questionnaire's file name. */
  name: string;
  /** The questions answered, in order; up to the tampered one when tampered. */
  answers: ProfileAnswer[];
  registered: boolean;
  /** The registration tail, at most nine characters. */
  registration: string;
  /** Fewer answer characters than questions. */
  short: boolean;
  /** A character names no answer of its question. */
  tampered: boolean;
}

/** unsupported: a kind of message this core reads only in another way (mail, with read) or
 * not at all (a zip archive), named in text; unreadable: a file that cannot be read to its
 * end (cut short, damaged), text then what the program says. */
export type Failure = 'notfound' | 'missing' | 'malformed' | 'unsupported' | 'unreadable';

/** A message file given by its name, read as the program reads a file of that name: a
 * compressed one (gzip, bzip2, xz, zstd) unpacked, the mail in it read as mail, a message
 * base (JAM, a stored *.MSG message, a FidoNet packet) by its own reader, the files given
 * together side by side (a JAM base's companions among them). */
export interface MessageFile {
  name: string;
  bytes: Bytes;
}

interface Result<Kind extends string> {
  kind: Kind;
  /** What the program writes (or says, when file is null). */
  text: string;
  /** The file the program writes, byte for byte; null when it writes none. */
  file: Uint8Array | null;
}

export interface ReadResult extends Result<'profile' | 'short' | 'tampered' | Failure> {
  /** Set for profile, short and tampered. */
  profile: Profile | null;
  /** For a file: what the program says on its console beside the report (a damaged base). */
  said?: string;
}

/** READ of a message that is mail: messages, how many a reader sees in it (a digest's are
 * messages of their own). */
export type MailReadResult = ReadResult & { messages: number };

export interface MadeResult extends Result<'made' | 'missing' | 'malformed'> {
  datastring: string;
  /** Every question has an answer. */
  complete: boolean;
}

export type FoundResult =
  | {
      kind: 'found';
      /** The datastring found. */
      text: string;
      file: false;
      datastring: string;
      number: string;
      name: string;
      /** The answers it holds; -1 where a character names none. */
      choices: number[];
    }
  | { kind: Failure; text: string; file: false };

export interface EditedResult extends Result<'edited' | 'unplaced' | Failure> {
  /** The new datastring. file is the message with only its answers changed, or the file
   * EDIT writes anew for one MAKE or EDIT wrote; unplaced: the datastring shows only once
   * the message is decoded, so it cannot be changed where it stands. */
  datastring: string;
}

export type PollResult = Result<'results' | 'notfound' | 'malformed' | 'unsupported' | 'unreadable'> & {
  /** With results: every datastring met, a writer's repeated ones too. */
  datastrings?: number;
  /** With results: the writers whose votes count. */
  writers?: number;
  /** When mail was polled: the mail messages counted. */
  mailMessages?: number;
  /** When files were polled: what the program says on its console beside the results (a
   * damaged base), each line ended by "\n". */
  said?: string;
};

/** A mail message as a MIME parser took it apart: its From, its date and
 * its body. Who wrote it, and which of its parts a reader sees, are the core's
 * to decide. */
export interface MailMessage {
  /** From's entries in order; none when there is no From. */
  from?: MailAddress[];
  /** Seconds since 1970, as the parser read Date; NaN (or none) when there is no Date or it
   * could not be read. */
  date?: number;
  /** Null when the message could not be read. */
  body: MailPart | null;
}

/** An entry of an address field, as a MIME parser gives it (postal-mime's Address): a
 * mailbox, or a group and the mailboxes it names. */
export type MailAddress =
  | { name?: string; address?: string; group?: undefined }
  | { name?: string; group: { name?: string; address?: string }[] };

/** A part of a mail message, as its MIME parser gives it. */
export interface MailPart {
  /** Content-Type's type/subtype; text/plain when empty. */
  type: string;
  /** Content-Type's format and delsp parameters. */
  format?: string;
  delsp?: string;
  /** Content-Disposition's value, such as inline or attachment. */
  disposition?: string;
  /** A multipart's parts. */
  parts?: MailPart[];
  /** A message/rfc822 part's message, once taken apart (see unreadMessages). */
  message?: MailMessage;
  /** The content, decoded from its transfer encoding. */
  content?: Uint8Array | ArrayBuffer | null;
}

/** A line's datastring in a text, where a browser finds it. */
export interface Mark {
  /** Counted from 0, lines ended by LF. */
  line: number;
  /** Where the marker starts, in UTF-16 code units (as String.prototype.slice counts). */
  column: number;
  /** Of the prefix and answer string, in UTF-16 code units. */
  length: number;
  datastring: string;
  number: string;
  /** The line starts with '>' after blanks: it quotes another message. */
  quoted: boolean;
}

/** One core with questionnaires of its own: the built-in ones and those added. */
export interface Polldeck {
  questionnaires(): Questionnaire[];
  /** Adds a questionnaire file in place of one of the same number. */
  addQuestionnaire(name: string, bytes: Bytes): Added;
  /** The built-in questionnaires only, again. */
  resetQuestionnaires(): void;
  /** READ: the last datastring of the message, decoded; a message that is mail by the
   * program's rule (a MIME header block or a mailbox) is read as a mail reader shows it:
   * quoted-printable and base64 decoded, HTML as its text, the plain part of an alternative.
   * messages is set for mail. Of files given together, the first is read. */
  read(message: Bytes | MessageFile | MessageFile[], style?: ReadStyle): Promise<ReadResult | MailReadResult>;
  /** READ of files at once, the first read and the others beside it; the mail in them is
   * refused (kind unsupported): take it apart with fileMail and decodeMail. */
  readFiles(files: MessageFile[], style?: ReadStyle): ReadResult;
  /** The bytes of the mail the (first) file holds, unpacked; null when it holds none. */
  fileMail(files: MessageFile | MessageFile[]): Uint8Array | null;
  /** READ of a message that is not mail, at once; mail is refused (kind unsupported). */
  readText(message: Bytes, style?: ReadStyle): ReadResult;
  /** MAKE with the answers chosen; incomplete at the first question without one. */
  make(number: string, choices: Choices): MadeResult;
  /** EDIT's start: the datastring and the answers it holds; mail is refused (unsupported). */
  find(message: Bytes): FoundResult;
  /** EDIT with the choices given put in; mail is refused as find refuses it. */
  edit(message: Bytes, choices: Choices): EditedResult;
  /** POLL over the messages, mail as the program counts it: one vote per sender. */
  poll(messages: Iterable<Bytes | MessageFile | { mail: MailMessage[] }>, style?: PollStyle): Promise<PollResult>;
  /** POLL at once over messages read as plain text, files, or mail already taken apart. */
  pollText(messages: Iterable<Bytes | MessageFile | { mail: MailMessage[] }>, style?: PollStyle): PollResult;
  /** Each line's datastring, as a reader's page marks them. */
  marks(text: Bytes): Mark[];
  /** A message file's mail taken apart with postal-mime, its forwarded messages a reader sees
   * too; null when the bytes are no mail by the program's own rule. */
  decodeMail(bytes: Bytes): Promise<MailMessage[] | null>;
  /** Whether a message file is mail (or a mailbox), by the program's own rule. */
  looksLikeMail(bytes: Bytes): boolean;
  /** A mailbox's messages, each one's bytes [start, end) after its separator line. */
  mailboxMessages(bytes: Bytes): [number, number][];
  /** The message/rfc822 parts of mail whose message a reader would see but that are not
   * taken apart yet: give each its message and ask again, until there are none. */
  unreadMessages(mail: MailMessage[]): MailPart[];
  /** READ of mail taken apart, its parts shown as a mail reader shows them; messages: how
   * many messages the reader sees (a digest's are messages of their own). */
  readMail(mail: MailMessage[], style?: ReadStyle): MailReadResult;
}

/** A new core; each has its own questionnaires. */
export function load(): Promise<Polldeck>;

/** The same as Polldeck's, on one core shared by every caller of these. */
export function questionnaires(): Promise<Questionnaire[]>;
export function addQuestionnaire(name: string, bytes: Bytes): Promise<Added>;
export function resetQuestionnaires(): Promise<void>;
export function read(
  message: Bytes | MessageFile | MessageFile[],
  style?: ReadStyle,
): Promise<ReadResult | MailReadResult>;
export function make(number: string, choices: Choices): Promise<MadeResult>;
export function find(message: Bytes): Promise<FoundResult>;
export function edit(message: Bytes, choices: Choices): Promise<EditedResult>;
export function poll(
  messages: Iterable<Bytes | MessageFile | { mail: MailMessage[] }>,
  style?: PollStyle,
): Promise<PollResult>;
export function marks(text: Bytes): Promise<Mark[]>;
