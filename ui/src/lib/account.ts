export interface Account {
  name: string;
  email: string;
}

/** This edition has no account: nothing to greet by name, nobody signed in. */
export const NO_ACCOUNT: Account = { name: "", email: "" };
