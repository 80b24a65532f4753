// Whether the signed-in account's plan is in force, for what only a paying
// account may ask the service for.
import { session } from "./bridge/commands";
import { useAnswer } from "./use-answer";

/**
 * Asks for the session only when `wanted`, so an edition without such
 * services never asks; false until the answer comes and when it fails.
 */
export function useActiveEntitlement(wanted: boolean): boolean {
  const { answer } = useAnswer(async () => wanted && (await session()).entitlement?.active === true, [wanted]);
  return answer === true;
}
