/** The service address: the help, support and account pages open under it in the browser. */
export const SERVICE_ADDRESS = "https://queskcut.com";
